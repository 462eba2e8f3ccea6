#pragma once

// Where the build put what the tests use: the program, the test mods and the checkout itself.
// They are defined in one source file that the build writes (see tests/CMakeLists.txt), so that
// no other test file names the checkout's folder and the compiler cache can serve them to a
// clone in another folder.

namespace tezmo::test::paths
{
const char* app();          // the tezmo program
const char* jackPeer();     // another program on a JACK server (tools/jack_peer.c)
const char* sourceDir();    // the checkout
const char* testModsDir();  // the test mods, built from tests/mods
} // namespace tezmo::test::paths

#define TEZMO_APP_PATH (::tezmo::test::paths::app())
#define TEZMO_SOURCE_DIR (::tezmo::test::paths::sourceDir())
#define TEZMO_TEST_MODS_DIR (::tezmo::test::paths::testModsDir())
