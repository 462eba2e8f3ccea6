#pragma once

// Where the test, benchmark and fuzz processes make their own folder.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tezmo::test
{

/** $TMPDIR when it names a folder (a relative one taken from the working directory, so call this
    before moving it), else /tmp. A run that points TMPDIR at a folder of its own finds there all
    that its processes leave behind. */
inline std::string systemTempFolder()
{
    const char* fromEnvironment = std::getenv ("TMPDIR");
    std::error_code ignored;
    if (fromEnvironment != nullptr && fromEnvironment[0] != 0)
        if (const auto given = std::filesystem::absolute (fromEnvironment, ignored); ! given.empty())
            return given.string();
    return "/tmp";
}

} // namespace tezmo::test
