#include "semantic/Support/DesktopPlatform.hpp"

#include <gtest/gtest.h>

#include "semantic/Support/BuiltinPattern.hpp"

using namespace semantic;

TEST(DesktopPlatform, LinuxCountsAsTheMacDesktopAndWindowsDoesNot) {
    EXPECT_TRUE(isMacDesktop(semantic::Platform::macos));
    EXPECT_TRUE(isMacDesktop(semantic::Platform::linux));
    EXPECT_FALSE(isMacDesktop(semantic::Platform::windows));
    EXPECT_EQ(macDesktopPlatforms(), (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
}

TEST(BuiltinPattern, EngineStopsAreNoMatch) {
    const BuiltinPattern pattern("^(a+)+$");
    EXPECT_TRUE(pattern.isFound("aaaa"));
    // Catastrophic backtracking runs into the work limit: no match, and nothing thrown.
    EXPECT_FALSE(pattern.isFound(std::string(40, 'a') + "b"));
    EXPECT_THROW(BuiltinPattern("("), ::Platform::RegexError);
}
