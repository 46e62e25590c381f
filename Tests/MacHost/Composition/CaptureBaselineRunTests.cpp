// The capture-baseline run: the recording pipeline over a scripted desktop in virtual time, and the
// export of the store's observation change feed.

#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "Capture/Records/CaptureBatch.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Store/Store.hpp"
#include "MacHost/Composition/CaptureBaselineTestSupport.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <filesystem>
#include <string>
#include <vector>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// The lines of a JSON lines text, each parsed; fails the test unless every line ends in a line feed.
std::vector<nlohmann::json> records(const std::string& text) {
    std::vector<nlohmann::json> result;
    if (!text.empty()) {
        EXPECT_EQ(text.back(), '\n');
    }
    for (std::size_t from = 0; from < text.size();) {
        auto end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        result.push_back(Platform::Json::parse(text.substr(from, end - from)));
        from = end + 1;
    }
    return result;
}

class CaptureBaselineRunTests : public testing::CaptureBaselineFixture {
protected:
    void SetUp() override {
        CaptureBaselineFixture::SetUp();
        modelLogFolder = folder.path() / "model-log";
    }

    std::shared_ptr<LocalStore::Store> openStore(const fs::path& file) {
        return LocalStore::Store::open({.url = file, .executor = reader.executor(), .clock = clock});
    }

    Capture::CaptureBatch pendingBatch(Platform::Instant at) {
        return Capture::CaptureBatch(
            {.capturedAt = at, .validThrough = at, .snapshot = savedSnapshot(at), .localeHint = "en_US"},
            Capture::LocalContext::inZone("UTC", "en_US", [at] { return at; }));
    }

    CaptureBaselineDelegate::ObservationExport exportOf(const std::shared_ptr<LocalStore::Store>& store) {
        std::optional<CaptureBaselineDelegate::ObservationExport> result;
        auto body = [](std::shared_ptr<LocalStore::Store> store,
                       std::optional<CaptureBaselineDelegate::ObservationExport>& result) -> Platform::Awaitable<void> {
            auto exporting = CaptureBaselineDelegate::exportObservations(std::move(store));
            result.emplace(co_await std::move(exporting));
        };
        auto task = Platform::spawn(main.executor(), body(store, result));
        while (main.drain() + reader.drain() > 0) {
        }
        EXPECT_TRUE(task.isDone());
        return result.value_or(CaptureBaselineDelegate::ObservationExport{});
    }

    Platform::ManualExecutor reader;
    fs::path modelLogFolder;
};

TEST_F(CaptureBaselineRunTests, ExportWritesOneLinePerFeedEntryAcrossPages) {
    auto store = openStore(folder.path() / "export.sqlite");
    const auto empty = exportOf(store);
    EXPECT_EQ(empty.lines, "");
    EXPECT_EQ(empty.count, 0);

    // 101 pending frames, then the first one rejected: 102 entries, more than one page.
    std::vector<std::int64_t> frames;
    for (int i = 0; i < 101; ++i)
        frames.push_back(store->record(pendingBatch(Platform::Instant(800000000 + i)), std::nullopt).receipt.frameID);
    store->reject(frames.front(), "not parsed");

    const auto exported = exportOf(store);
    const auto lines = records(exported.lines);
    ASSERT_EQ(lines.size(), 102U);
    EXPECT_EQ(exported.count, 102);
    std::int64_t previous = 0;
    for (const auto& line : lines) {
        EXPECT_GT(line["sequence"].get<std::int64_t>(), previous);
        previous = line["sequence"].get<std::int64_t>();
    }
    // The frame that changed twice shows twice, in feed order, each time as stored now.
    EXPECT_EQ(lines.front()["frameID"], frames.front());
    EXPECT_EQ(lines.back()["frameID"], frames.front());
    EXPECT_EQ(lines.front()["status"], "failed");
    EXPECT_EQ(lines.back()["status"], "failed");
    EXPECT_EQ(lines[1]["status"], "pending");
}

TEST_F(CaptureBaselineRunTests, RunRecordsTheFrontWindowAndExportsTheFeed) {
    // The editor in front, with its window.
    accessibility->setTrusted(true);
    holdRecorderClock();
    using Attributes = Platform::ScriptedAccessibility::Attributes;
    const auto at = [](Attributes attributes) {
        attributes.insert_or_assign("AXPosition", Platform::AccessibilityPoint{0, 0});
        attributes.insert_or_assign("AXSize", Platform::AccessibilitySize{800, 600});
        return attributes;
    };
    auto editor = accessibility->addApplication(100, "Editor");
    auto window = accessibility->addElement(editor, at({{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Notes")}}));
    accessibility->addElement(window, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Write the report")}}),
                              "report");
    accessibility->setFocusedWindow(editor, window);
    workspace->launch({.pid = 100, .id = "org.example.Editor", .localizedName = "Editor"});
    workspace->activate(100);
    main.drain();

    // A frame an earlier run left pending: the run parses it, so it changes twice.
    const fs::path root = baselines() / "run";
    fs::create_directories(root);
    {
        auto earlier = openStore(root / "activity.sqlite");
        earlier->record(pendingBatch(Platform::Instant(799999000)), std::nullopt);
    }

    set(CaptureBaselineRules::Variable::output, "build/baselines/run");
    set(CaptureBaselineRules::Variable::seconds, "1");
    // The recorder walks on a thread of its own and virtual time does not wait for it: hold the clock
    // until the store holds a third frame (after the earlier one and the run's restart gap), the first
    // sample's, however long the walk and its way back to the main thread take.
    bool sampled = false;
    runMode(
        [&](double) {
            if (sampled) return;
            LocalStore::SQLite db(LocalStore::SQLite::Options{.url = root / "activity.sqlite", .readOnly = true});
            const auto frames = [&] { return db.rows("SELECT count(*) AS n FROM observations").at(0).integer("n"); };
            for (long i = 0; i < 2'000'000 && !sampled; ++i) {
                main.drain();
                store.drain();
                sampled = frames() >= 3;
                if (!sampled) std::this_thread::yield();
            }
            sampled = true;
        },
        0.1, true);

    ASSERT_EQ(lines.size(), 1U);
    const std::string prefix = "capture-baseline: persisted ";
    const std::string suffix = " observation revisions";
    ASSERT_EQ(lines[0].rfind(prefix, 0), 0U) << lines[0];
    ASSERT_GT(lines[0].size(), prefix.size() + suffix.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - suffix.size()), suffix);
    const std::string count = lines[0].substr(prefix.size(), lines[0].size() - prefix.size() - suffix.size());

    const nlohmann::json environmentRecord = readJson(root / "environment.json");
    EXPECT_EQ(environmentRecord["status"], "running");
    EXPECT_EQ(environmentRecord["seconds"], 1);
    EXPECT_EQ(environmentRecord["permissions"]["accessibility"], true);

    const auto feed = records(readFile(root / "observations.jsonl"));
    EXPECT_EQ(std::to_string(feed.size()), count);
    std::vector<std::string> statuses;
    std::int64_t previous = 0;
    bool editorSeen = false;
    for (const auto& line : feed) {
        EXPECT_GT(line["sequence"].get<std::int64_t>(), previous);
        previous = line["sequence"].get<std::int64_t>();
        if (line["frameID"] == 1) statuses.push_back(line["status"].get<std::string>());
        if (line.contains("app") && line["app"].contains("app_id") && line["app"]["app_id"] == "org.example.Editor" &&
            line["frameID"] != 1)
            editorSeen = true;
    }
    // The earlier frame: pending, then parsed, both lines showing it as stored at the export.
    ASSERT_EQ(statuses.size(), 2U) << readFile(root / "observations.jsonl");
    EXPECT_EQ(statuses[0], statuses[1]);
    EXPECT_NE(statuses[0], "pending");
    EXPECT_TRUE(editorSeen) << readFile(root / "observations.jsonl");
}

}  // namespace
}  // namespace MacHost
