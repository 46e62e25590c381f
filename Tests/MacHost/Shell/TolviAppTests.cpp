#include "MacHost/Shell/TolviApp.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/SpawnedProgram.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using TolviApp::Entry;

TEST(TolviAppTest, ChoosesWhatTheProcessBecomesFromItsIdentifierAndCommandLine) {
    struct Case {
        const char* name;
        std::optional<std::string> identifier;
        std::vector<std::string> arguments;
        Entry expected;
    };
    const std::string program = "/opt/tolvi/Tolvi";
    const std::vector<Case> cases{
        {"icon review whatever the arguments", "app.tolvi.icon-review", {program, "--x"}, Entry::iconReview},
        {"icon review before the capture mode", "app.tolvi.icon-review", {program, "--capture-baseline"},
         Entry::iconReview},
        {"capture mode before the refusal", "app.tolvi.mac", {program, "--capture-baseline", "--foo"},
         Entry::captureBaseline},
        {"capture mode after another argument", "app.tolvi.mac", {program, "--foo", "--capture-baseline"},
         Entry::captureBaseline},
        {"capture mode named as the program path", std::nullopt, {"--capture-baseline"}, Entry::captureBaseline},
        {"a lone double dash is refused", "app.tolvi.mac", {program, "--"}, Entry::refused},
        {"any double-dash argument is refused", "app.tolvi.mac", {program, "-x", "--foo"}, Entry::refused},
        {"refused without an identifier", std::nullopt, {program, "--foo"}, Entry::refused},
        {"one dash is accepted", "app.tolvi.mac", {program, "-x"}, Entry::application},
        {"dashes inside an argument are accepted", "app.tolvi.mac", {program, "a--b"}, Entry::application},
        {"no arguments", "app.tolvi.mac", {program}, Entry::application},
        {"no arguments at all", std::nullopt, {}, Entry::application},
        {"a program path with dashes is not examined", "app.tolvi.mac", {"--odd-name"}, Entry::application},
        {"the identifier's letter case counts", "App.Tolvi.Icon-Review", {program}, Entry::application},
        {"a capture flag in another letter case is refused", "app.tolvi.mac", {program, "--Capture-Baseline"},
         Entry::refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TolviApp::chooseEntry(c.identifier, c.arguments), c.expected) << c.name;
    }
}

// The real program, refused before it opens anything: its folders stay empty.
TEST(TolviAppTest, TheProgramRefusesAnUnsupportedArgumentWithStatusTwoAndTouchesNothing) {
    testing::TemporaryFolder folder;
    const std::vector<std::string> names{"data", "state", "config", "cache", "runtime"};
    for (const auto& name : names) std::filesystem::create_directory(folder.path() / name);

    std::map<std::string, std::string> environment;
    const auto set = [&](const char* variable, const std::string& name) {
        environment[variable] = (folder.path() / name).string();
    };
    set("XDG_DATA_HOME", "data");
    set("XDG_STATE_HOME", "state");
    set("XDG_CONFIG_HOME", "config");
    set("XDG_CACHE_HOME", "cache");
    set("XDG_RUNTIME_DIR", "runtime");
    set("HOME", "data");

    ::Testing::SpawnedProgram program({.program = BuildPaths::appProgram(),
                                       .arguments = {"--foo"},
                                       .environment = environment,
                                       .unset = {"TOLVI_DATA_DIRECTORY", "TOLVI_RESOURCE_ROOT"},
                                       .workingDirectory = folder.path().string()});
    EXPECT_EQ(program.finish(), TolviApp::refusalStatus) << program.error();
    EXPECT_EQ(program.output(), std::string(TolviApp::refusalText) + "\n");
    for (const auto& name : names) {
        EXPECT_TRUE(std::filesystem::is_empty(folder.path() / name)) << name;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left.size(), names.size());
}

}  // namespace
}  // namespace MacHost
