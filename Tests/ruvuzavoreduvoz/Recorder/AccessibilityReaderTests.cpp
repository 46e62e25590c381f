#include "ruvuzavoreduvoz/Recorder/AccessibilityReader.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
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

// Verdicts are kept by name: asked again, from several threads at once and for more names than are
// kept, every name gets the verdict of the rules.
TEST(AccessibilityReaderTests, AnswersTheSameVerdictsWhenAskedAgainFromSeveralThreads) {
    UiCaptureConfig config;
    config.excludedApps = {"keepass", "ÉDITEUR"};
    const AccessibilityReader reader({.config = config, .processID = 4242});
    std::vector<std::pair<std::string, bool>> names;
    for (int i = 0; i < 100; ++i) {
        names.emplace_back("Text Editor " + std::to_string(i), true);
        names.emplace_back("KeePassXC " + std::to_string(i), false);
        names.emplace_back("Mon éditeur " + std::to_string(i), false);
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = static_cast<std::size_t>(t); i < names.size(); i += 2)
                    if (reader.permits(77, names[i].first) != names[i].second) ++wrong;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // The recorder's own process is refused whatever verdict its name has.
    EXPECT_FALSE(reader.permits(4242, names.front().first));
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
