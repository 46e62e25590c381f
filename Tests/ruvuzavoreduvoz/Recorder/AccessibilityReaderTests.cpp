#include "ruvuzavoreduvoz/Recorder/AccessibilityReader.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

struct PermitCase {
    const char* what;
    bool enabled;
    std::vector<std::string> excludedApps;
    std::int32_t pid;
    std::string app;
    bool permitted;
};

TEST(AccessibilityReaderTests, PermitsOtherProcessesUnlessCaptureIsOffOrTheApplicationIsExcluded) {
    constexpr std::int32_t self = 4242;
    const PermitCase cases[] = {
        {"another process", true, {"1Password"}, 77, "Text Editor", true},
        {"the recorder's own process, whatever its name", true, {}, self, "Text Editor", false},
        {"capture switched off", false, {}, 77, "Text Editor", false},
        {"an excluded entry inside the name, in another case", true, {"keepass"}, 77, "KeePassXC Vault", false},
        {"a non-ASCII entry in capitals", true, {"ÉDITEUR"}, 77, "Mon éditeur de mots", false},
        {"an empty entry refuses nothing", true, {""}, 77, "Text Editor", true},
        {"an entry longer than the name", true, {"Text Editor Pro"}, 77, "Text Editor", true},
    };
    for (const PermitCase& c : cases) {
        SCOPED_TRACE(c.what);
        UiCaptureConfig config;
        config.enabled = c.enabled;
        config.excludedApps = c.excludedApps;
        const AccessibilityReader reader({.config = config, .processID = self});
        EXPECT_EQ(reader.permits(c.pid, c.app), c.permitted);
    }
}

TEST(AccessibilityReaderTests, DefaultsToTheRunningProcessAndTheDefaultExclusions) {
    const AccessibilityReader reader({.config = UiCaptureConfig{}});
    EXPECT_EQ(reader.processID(), static_cast<std::int32_t>(::getpid()));
    EXPECT_FALSE(reader.permits(reader.processID(), "Text Editor"));
    EXPECT_TRUE(reader.permits(reader.processID() + 1, "Text Editor"));
    EXPECT_FALSE(reader.config().excludedApps.empty());
    EXPECT_FALSE(reader.permits(reader.processID() + 1, reader.config().excludedApps.front()));
}

}  // namespace
}  // namespace ruvuzavoreduvoz
