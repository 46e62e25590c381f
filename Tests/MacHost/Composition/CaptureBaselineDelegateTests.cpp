#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "MacHost/Composition/CaptureBaselineTestSupport.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// The names in `folder`, sorted.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using CaptureBaselineModeTests = testing::CaptureBaselineFixture;

TEST_F(CaptureBaselineModeTests, MissingOutputIsReportedAndWritesNothing) {
    runMode();
    EXPECT_EQ(lines, std::vector<std::string>{"capture-baseline: Platform.FileError 514"});
    EXPECT_TRUE(entries(baselines()).empty());
}

TEST_F(CaptureBaselineModeTests, FinishedLaunchingRunsTheModeThenAsksToTerminate) {
    delegate = makeDelegate();
    std::vector<std::string> order;
    delegate->applicationDidFinishLaunching([&] { order.push_back("terminate after " + std::to_string(lines.size())); });
    EXPECT_TRUE(order.empty());  // returns without waiting
    while (main.drain() + store.drain() > 0) {
    }
    EXPECT_EQ(lines, std::vector<std::string>{"capture-baseline: Platform.FileError 514"});
    EXPECT_EQ(order, std::vector<std::string>{"terminate after 1"});
    EXPECT_TRUE(delegate->watcherSessionAvailable());
}

TEST_F(CaptureBaselineModeTests, OutputOutsideBaselinesIsRefusedBeforeAnythingIsMade) {
    for (const std::string value : {"build/baselines", "build/baselines-other", "build/baselines/../x"}) {
        lines.clear();
        set(CaptureBaselineRules::Variable::output, value);
        runMode();
        EXPECT_EQ(lines, std::vector<std::string>{"capture-baseline: Platform.FileError 513"}) << value;
    }
    EXPECT_EQ(entries(cwd() / "build"), std::vector<std::string>{"baselines"});
    EXPECT_TRUE(entries(baselines()).empty());

    const fs::path outside = folder.path() / "outside";
    fs::create_directories(outside);
    fs::create_symlink(outside, baselines() / "link");
    lines.clear();
    set(CaptureBaselineRules::Variable::output, "build/baselines/link/run");
    runMode();
    EXPECT_EQ(lines, std::vector<std::string>{"capture-baseline: Platform.FileError 513"});
    EXPECT_TRUE(entries(outside).empty());
}

TEST_F(CaptureBaselineModeTests, WithoutAccessibilityOnlyTheBlockedEnvironmentIsWritten) {
    for (const bool playback : {false, true}) {
        lines.clear();
        set(CaptureBaselineRules::Variable::output, playback ? "build/baselines/playback" : "build/baselines/run");
        if (playback) set(CaptureBaselineRules::Variable::playback, "1");
        set(CaptureBaselineRules::Variable::seconds, "5000");
        runMode();
        const fs::path root = baselines() / (playback ? "playback" : "run");
        EXPECT_EQ(lines, std::vector<std::string>{"capture-baseline: blocked by system permission"});
        EXPECT_EQ(entries(root), std::vector<std::string>{"environment.json"});
        EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);

        const nlohmann::json record = readJson(root / "environment.json");
        EXPECT_EQ(record["status"], "blocked");
        EXPECT_EQ(record["permissions"], (nlohmann::json{{"accessibility", false}}));
        EXPECT_EQ(record["bundleID"], "unbundled");
        EXPECT_EQ(record["seconds"], 900);
        EXPECT_EQ(record["windowFilter"], "");
        EXPECT_EQ(record["executable"], "Tolvi");
        EXPECT_EQ(record["os"], "Test OS 1; Linux 6.1");
        EXPECT_EQ(record["at"], 800000000 + Platform::Instant::unixOffset);
        EXPECT_EQ(record["binarySHA256"], CaptureBaselineRules::fileDigest(binary()));
        EXPECT_EQ(record.size(), 9U);
        // Sorted keys, two-space indentation.
        EXPECT_EQ(readFile(root / "environment.json").rfind("{\n  \"at\": ", 0), 0U);
    }
}

TEST_F(CaptureBaselineModeTests, EnvironmentNamesTheBundleAndTheWindowFilter) {
    bundle = Platform::BundleInfo::fromJson({{"CFBundleIdentifier", "app.tolvi.dev"}});
    set(CaptureBaselineRules::Variable::output, "build/baselines/run");
    set(CaptureBaselineRules::Variable::window, "");
    runMode();
    const nlohmann::json record = readJson(baselines() / "run" / "environment.json");
    EXPECT_EQ(record["bundleID"], "app.tolvi.dev");
    EXPECT_EQ(record["windowFilter"], "");
    EXPECT_EQ(record["seconds"], 15);
}

TEST_F(CaptureBaselineModeTests, UnreadableExecutableFailsAfterTheRootIsMade) {
    fs::remove(binary());
    set(CaptureBaselineRules::Variable::output, "build/baselines/run");
    runMode();
    EXPECT_EQ(lines, std::vector<std::string>{"capture-baseline: NSPOSIXErrorDomain 2"});
    EXPECT_TRUE(fs::is_directory(baselines() / "run"));
    EXPECT_TRUE(entries(baselines() / "run").empty());
}

TEST_F(CaptureBaselineModeTests, WatchValueMustBeExactlyOne) {
    // "1" runs the watch even with an application named: its inputs are missing, so it fails.
    set(CaptureBaselineRules::Variable::output, "build/baselines/w");
    set(CaptureBaselineRules::Variable::app, "org.example.Missing");
    set(CaptureBaselineRules::Variable::watch, "1");
    runMode();
    EXPECT_EQ(lines, std::vector<std::string>{"capture-baseline: NSPOSIXErrorDomain 2"});
    EXPECT_FALSE(fs::exists(baselines() / "w" / "running-apps.json"));

    // "01" is no watch: the audit runs.
    lines.clear();
    set(CaptureBaselineRules::Variable::watch, "01");
    runMode();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].rfind("app-capture-baseline: blocked ", 0), 0U) << lines[0];
    EXPECT_TRUE(fs::exists(baselines() / "w" / "running-apps.json"));
}

TEST_F(CaptureBaselineModeTests, PlaybackSamplesTheBrowsersPlayersEveryThreeSecondsUntilTheDeadline) {
    accessibility->setTrusted(true);
    // The mode's sampling runs in virtual time; the worker's reads keep their deadlines apart from it.
    holdRecorderClock();
    using Attributes = Platform::ScriptedAccessibility::Attributes;
    const auto at = [](Attributes attributes, double width, double height) {
        attributes.insert_or_assign("AXPosition", Platform::AccessibilityPoint{0, 0});
        attributes.insert_or_assign("AXSize", Platform::AccessibilitySize{width, height});
        return attributes;
    };
    auto chrome = accessibility->addApplication(300, "Google Chrome");
    auto window = accessibility->addElement(chrome, at({{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Film")},
                                                        {"AXMinimized", false},
                                                        {"AXDocument", std::string("https://video.example/film")}},
                                                       800, 600));
    auto page = accessibility->addElement(window, at({{"AXRole", std::string("AXWebArea")}, {"AXTitle", std::string("Film")}}, 800, 600));
    auto frame = accessibility->addElement(
        page, at({{"AXRole", std::string("AXGroup")}, {"AXDOMClassList", std::vector<std::string>{"html5-video-player"}}}, 640, 360));
    accessibility->addElement(frame, at({{"AXRole", std::string("AXVideo")}}, 640, 360));
    workspace->launch({.pid = 300, .id = "com.google.Chrome", .localizedName = "Google Chrome"});
    main.drain();

    set(CaptureBaselineRules::Variable::output, "build/baselines/playback");
    set(CaptureBaselineRules::Variable::playback, "1");
    set(CaptureBaselineRules::Variable::seconds, "4");
    const double start = clock->continuous();
    runMode({}, 0.1, true);

    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    const fs::path root = baselines() / "playback";
    EXPECT_EQ(readJson(root / "environment.json")["status"], "running");
    EXPECT_EQ(entries(root), (std::vector<std::string>{"environment.json", "playback-snapshots.jsonl"}));
    // Passes at 0 and 3 seconds; the next would start past the deadline.
    const std::string text = readFile(root / "playback-snapshots.jsonl");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> records;
    for (std::size_t from = 0; from < text.size();) {
        const auto end = text.find('\n', from);
        records.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    ASSERT_EQ(records.size(), 2U) << text;
    for (const auto& record : records) {
        const auto snapshot = ruvuzavoreduvoz::TreeSnapshot::fromJson(Platform::Json::parse(record));
        EXPECT_EQ(snapshot.windowTitle, "Film");
        EXPECT_EQ(snapshot.browserURL, "https://video.example/film");
    }
    EXPECT_GE(clock->continuous() - start, 6.0 - 1e-6);
}

TEST_F(CaptureBaselineModeTests, PlaybackWithoutABrowserWritesAnEmptyFile) {
    accessibility->setTrusted(true);
    set(CaptureBaselineRules::Variable::output, "build/baselines/playback");
    set(CaptureBaselineRules::Variable::playback, "1");
    set(CaptureBaselineRules::Variable::seconds, "0");
    runMode({}, 0.1, true);
    EXPECT_TRUE(lines.empty());
    const fs::path file = baselines() / "playback" / "playback-snapshots.jsonl";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(readFile(file), "");
}

class CaptureBaselineAuditTests : public testing::CaptureBaselineFixture {
protected:
    void SetUp() override {
        CaptureBaselineFixture::SetUp();
        set(CaptureBaselineRules::Variable::output, "build/baselines/audit");
    }
    fs::path root() const { return baselines() / "audit"; }
    nlohmann::json record() const { return readJson(root() / "environment.json"); }
};

TEST_F(CaptureBaselineAuditTests, TargetNotRunningIsBlockedWithTheRunningApplicationsWritten) {
    // Process ids above the kernel's highest (2^22): no process of this machine has them, whatever the
    // tests beside this one started.
    constexpr std::int32_t other = 5'000'000, unnamed = 5'000'001;
    workspace->launch({.pid = other, .id = "org.example.Other", .localizedName = "Other"});
    workspace->launch({.pid = unnamed, .localizedName = "No identifier"});
    workspace->activate(other);
    set(CaptureBaselineRules::Variable::app, "org.example.Editor");
    runMode();

    EXPECT_EQ(lines, std::vector<std::string>{"app-capture-baseline: blocked  ruvuzavoreduvoz.CaptureError 4"});
    EXPECT_EQ(entries(root()), (std::vector<std::string>{"environment.json", "running-apps.json"}));
    const nlohmann::json running = readJson(root() / "running-apps.json");
    ASSERT_EQ(running.size(), 1U);
    EXPECT_EQ(running[0]["id"], "org.example.Other");
    EXPECT_EQ(running[0]["name"], "Other");
    EXPECT_EQ(running[0]["pid"], other);
    EXPECT_EQ(running[0]["frontmost"], true);
    EXPECT_EQ(running[0]["path"], "");  // no such process here

    const nlohmann::json audit = record();
    EXPECT_EQ(audit["status"], "blocked");
    EXPECT_EQ(audit["capture_error"], "noForeground");
    EXPECT_EQ(audit["error"], "ruvuzavoreduvoz.CaptureError 4");
    EXPECT_EQ(audit["scope"], "one_running_application_window");
    EXPECT_EQ(audit["foreground_capture_verified"], false);
    for (const char* absent : {"target_pid", "target_was_frontmost", "parser", "node_count", "truncated"})
        EXPECT_FALSE(audit.contains(absent)) << absent;
}

TEST_F(CaptureBaselineAuditTests, TwoInstancesOfTheTargetAreNoTarget) {
    workspace->launch({.pid = 10, .id = "org.example.Editor"});
    workspace->launch({.pid = 11, .id = "org.example.Editor"});
    set(CaptureBaselineRules::Variable::app, "org.example.Editor");
    runMode();
    EXPECT_EQ(record()["capture_error"], "noForeground");
}

TEST_F(CaptureBaselineAuditTests, LiveCaptureWithoutAccessibilityIsBlockedOnPermission) {
    workspace->launch({.pid = 10, .id = "org.example.Editor"});
    set(CaptureBaselineRules::Variable::app, "org.example.Editor");
    runMode();
    EXPECT_EQ(record()["capture_error"], "permission");
    EXPECT_FALSE(fs::exists(root() / "snapshot.json"));
}

TEST_F(CaptureBaselineAuditTests, ReplayUnderBaselinesIsCapturedWithoutAccessibility) {
    const auto snapshot = savedSnapshot();
    set(CaptureBaselineRules::Variable::replay, saveSnapshot(snapshot));
    set(CaptureBaselineRules::Variable::app, "org.example.NotRunning");  // the replay wins
    runMode();

    ASSERT_EQ(lines.size(), 1U);
    const nlohmann::json audit = record();
    EXPECT_EQ(audit["status"], "captured") << audit.dump();
    EXPECT_EQ(audit["scope"], "saved_tree_replay");
    EXPECT_FALSE(audit.contains("target_pid"));
    EXPECT_FALSE(audit.contains("target_was_frontmost"));
    EXPECT_FALSE(audit.contains("error"));
    EXPECT_EQ(audit["truncated"], false);
    const std::string parser = audit["parser"].get<std::string>();
    EXPECT_EQ(lines[0], "app-capture-baseline: captured " + parser + " ");

    // Every file; the snapshot reads back as saved; one node per entry of nodes.json.
    EXPECT_EQ(entries(root()), (std::vector<std::string>{"activity.json", "activity.sqlite", "environment.json",
                                                          "nodes.json", "observation.json", "running-apps.json",
                                                          "snapshot.json"}))
        << ::testing::PrintToString(entries(root()));
    EXPECT_EQ(ruvuzavoreduvoz::TreeSnapshot::fromJson(readJson(root() / "snapshot.json")), snapshot);
    const nlohmann::json nodes = readJson(root() / "nodes.json");
    ASSERT_TRUE(nodes.is_array());
    EXPECT_EQ(audit["node_count"], nodes.size());
    EXPECT_EQ(nodes.size(), 3U);
    EXPECT_EQ(nodes[1]["role"], "AXHeading");

    // The observation as stored, with the parse status and items the record names.
    const nlohmann::json observation = readJson(root() / "observation.json");
    EXPECT_EQ(observation["status"], audit["parse_status"]);
    EXPECT_NE(audit["parse_status"], "pending");
    EXPECT_EQ(observation["items"].size(), audit["item_count"]);
    EXPECT_EQ(observation["capturedAt"], 800000000);
    const nlohmann::json fact = readJson(root() / "activity.json");
    EXPECT_EQ(fact["frameID"], observation["frameID"]);
    EXPECT_EQ(fact["at"], 800000000);
}

TEST_F(CaptureBaselineAuditTests, SecondAuditReplacesItsFilesAndKeepsBothFrames) {
    set(CaptureBaselineRules::Variable::replay, saveSnapshot(savedSnapshot()));
    runMode();
    set(CaptureBaselineRules::Variable::replay, saveSnapshot(savedSnapshot(Platform::Instant(800000100)), "later.json"));
    runMode();
    EXPECT_EQ(readJson(root() / "snapshot.json")["timestamp"], 800000100);
    EXPECT_EQ(readJson(root() / "observation.json")["frameID"], 2);

    Platform::ManualExecutor reader;
    auto opened = LocalStore::Store::open({.url = root() / "activity.sqlite", .executor = reader.executor(),
                                           .clock = clock});
    EXPECT_TRUE(opened->observation(1));
    EXPECT_TRUE(opened->observation(2));
}

TEST_F(CaptureBaselineAuditTests, ReplayOutsideBaselinesIsBlockedBeforeAnySnapshot) {
    testing::writeFile(folder.path() / "elsewhere.json", Platform::Json::dump(savedSnapshot().toJson()));
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(outside);
    testing::writeFile(outside / "saved.json", Platform::Json::dump(savedSnapshot().toJson()));
    fs::create_symlink(outside, baselines() / "link");
    for (const std::string& path : {(folder.path() / "elsewhere.json").string(), std::string("build/baselines/link/saved.json"),
                                   std::string("build/baselines-other/saved.json")}) {
        lines.clear();
        set(CaptureBaselineRules::Variable::replay, path);
        runMode();
        EXPECT_EQ(lines, std::vector<std::string>{"app-capture-baseline: blocked  Platform.FileError 257"}) << path;
        EXPECT_EQ(record()["scope"], "one_running_application_window");
        EXPECT_FALSE(fs::exists(root() / "snapshot.json"));
    }
}

TEST_F(CaptureBaselineAuditTests, ReplayThatIsNoSnapshotIsBlocked) {
    testing::writeFile(baselines() / "broken.json", "{\"timestamp\": ");
    set(CaptureBaselineRules::Variable::replay, "build/baselines/broken.json");
    runMode();
    EXPECT_EQ(record()["status"], "blocked");
    EXPECT_EQ(record()["error"].get<std::string>().rfind("Platform.DecodingError", 0), 0U);
    EXPECT_FALSE(fs::exists(root() / "snapshot.json"));
}

TEST_F(CaptureBaselineAuditTests, TimestampBeyondMillisecondRangeIsBlockedNamingTheTimestamp) {
    // 1e17 seconds after 2001 is past 2^63 milliseconds since 1970.
    set(CaptureBaselineRules::Variable::replay, saveSnapshot(savedSnapshot(Platform::Instant(1e17))));
    runMode();
    const nlohmann::json audit = record();
    EXPECT_EQ(audit["status"], "blocked");
    EXPECT_EQ(audit["error"], "Platform.DecodingError 3");
    EXPECT_NE(audit["capture_error"].get<std::string>().find("timestamp"), std::string::npos) << audit.dump();
    // What came before the parse stays; nothing was stored.
    EXPECT_TRUE(fs::exists(root() / "snapshot.json"));
    EXPECT_TRUE(fs::exists(root() / "nodes.json"));
    EXPECT_FALSE(fs::exists(root() / "activity.sqlite"));
    EXPECT_FALSE(audit.contains("node_count"));
}

}  // namespace
}  // namespace MacHost
