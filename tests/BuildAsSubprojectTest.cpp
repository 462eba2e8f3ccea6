#include <JuceHeader.h>
#include <gtest/gtest.h>
#include "TestPaths.h"

// Another CMake project can take tezmo in with add_subdirectory: every path of tezmo's own build
// is relative to its own folder, not to the top of whichever project includes it.
TEST (BuildAsSubproject, ConfiguresInsideAnotherProject)
{
    const auto host = juce::File::getCurrentWorkingDirectory().getChildFile ("host");
    ASSERT_TRUE (host.createDirectory().wasOk());
    ASSERT_TRUE (host.getChildFile ("CMakeLists.txt").replaceWithText (
        juce::String ("cmake_minimum_required(VERSION 3.22)\n"
        "project(host LANGUAGES C CXX)\n"
        "set(TEZMO_BUILD_TESTS OFF CACHE BOOL \"\" FORCE)\n"
        "set(TEZMO_BUILD_BENCH OFF CACHE BOOL \"\" FORCE)\n")
        + juce::String ("add_subdirectory(\"") + TEZMO_SOURCE_DIR + "\" tezmo)\n"
        + "get_target_property(sources tezmo_core SOURCES)\n"
        "list(LENGTH sources count)\n"
        "if(count LESS 10)\n"
        "  message(FATAL_ERROR \"tezmo_core has ${count} sources\")\n"
        "endif()\n"));

    juce::ChildProcess cmake;
    ASSERT_TRUE (cmake.start (juce::StringArray { "cmake", "-S", host.getFullPathName(),
                                                  "-B", host.getChildFile ("build").getFullPathName() }));
    const auto output = cmake.readAllProcessOutput();
    ASSERT_TRUE (cmake.waitForProcessToFinish (-1));
    EXPECT_EQ (cmake.getExitCode(), 0u) << output;
}
