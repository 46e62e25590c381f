// The capture-baseline audit and watch of the Qt fixture on a real desktop (Tests/Support/
// DesktopSession), through the AT-SPI layer and workspace. The mode runs in virtual time; only the
// desktop's answers come in real time, within bounded waits.

#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/AtspiSecureInput.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Support/AtspiDesktopTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

constexpr const char* fixtureID = "org.tolvi.DesktopFixture";

class CaptureBaselineDesktopTests : public Testing::AtspiDesktopTest {
protected:
    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
        fs::create_directories(cwd() / "build" / "baselines");
        writeFile(folder.path() / "program", "the program's bytes");
        // An active session on the console with its screen unlocked.
        loginSession->setDictionary(std::map<std::string, Platform::SessionValue, std::less<>>{
            {std::string(Platform::SessionKey::screenIsLocked), false},
            {std::string(Platform::SessionKey::onConsole), true},
            {std::string(Platform::SessionKey::loginDone), true}});
        workspace = std::make_shared<Platform::AtspiWorkspace>(Platform::AtspiWorkspace::Parameters{
            .accessibility = layer,
            .mainThread = mainThread,
            .entries = std::make_shared<Platform::DesktopEntries>(
                Platform::DesktopEntries::Parameters{.dataDirs = {session->dataHome()}, .locale = "C"}),
        });
    }

    fs::path cwd() const { return folder.path() / "work"; }
    fs::path baselines() const { return cwd() / "build" / "baselines"; }

    std::shared_ptr<CaptureBaselineDelegate> makeDelegate() {
        return CaptureBaselineDelegate::make({
            .environment = environment,
            .executable = "Tolvi",
            .binary = folder.path() / "program",
            .currentDirectory = cwd(),
            .clock = clock,
            .mainExecutor = main.executor(),
            .storeExecutor = store.executor(),
            .loopExecutor = main.executor(),
            .modelLog = std::make_shared<Intelligence::ModelErrorLog>(folder.path() / "model-log", 1048576),
            .workspace = workspace,
            .session = loginSession,
            .recorder = {.config = {},
                         .accessibility = layer,
                         .workspace = workspace,
                         .mainThread = mainThread,
                         .clock = recorderClock,
                         .executor = main.executor(),
                         .secureInput = std::make_shared<Platform::AtspiSecureInput>(layer)},
            .print = [this](const std::string& line) { lines.push_back(line); },
        });
    }

    // Runs the mode until it ends (bounded): each round drains both executors, calls `round`, and
    // moves virtual time on by 0.1 s while the mode waits on its clock; with `paceRealTime`, never
    // ahead of the real time since the mode began (a recorder on the real clock gets the time the
    // mode's virtual seconds promise it, however busy the machine).
    void runMode(const std::function<void()>& round = {}) {
        auto delegate = makeDelegate();
        auto task = Platform::spawn(main.executor(), delegate->run());
        const auto began = std::chrono::steady_clock::now();
        double advanced = 0;
        const bool ended = Testing::DesktopSession::waitUntil(
            [&] {
                while (main.drain() + store.drain() > 0) {
                }
                if (task.isDone()) return true;
                if (round) round();
                const double step = CaptureBaselineDelegate::watchPollInterval;
                const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                if (clock->pendingTimers() > 0 && (!paceRealTime || advanced + step <= real)) {
                    clock->advance(step);
                    advanced += step;
                }
                return task.isDone();
            },
            120.0, 0.005);
        ASSERT_TRUE(ended) << "the mode did not end\n" << session->logs();
    }

    // Waits (bounded) until the accessibility layer and the workspace both know the fixture.
    void waitForFixture() {
        ASSERT_TRUE(Testing::DesktopSession::waitUntil(
            [&] {
                if (!layer->application(session->fixturePid())) return false;
                for (const auto& application : workspace->runningApplications())
                    if (application.pid == session->fixturePid() && application.id == fixtureID) return true;
                return false;
            },
            20.0))
            << session->logs();
    }

    static nlohmann::json readJson(const fs::path& file) { return Platform::Json::parse(readFile(file)); }


    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor store;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Platform::Instant(800000000), .executor = &main});
    // The recorder's clock: its worker reads keep their deadlines on it. A virtual clock of its own
    // that no round moves on: the rounds move the mode's clock 0.1 s every few milliseconds, which
    // would run a read's deadline out while a busy machine's desktop is still answering. The reads
    // are bounded by the rounds' own bound instead.
    bool paceRealTime = false;
    std::shared_ptr<Platform::Clock> recorderClock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Platform::Instant(800000000), .executor = &main});
    std::shared_ptr<Platform::MainThread> mainThread = std::make_shared<Platform::ExecutorMainThread>(main.executor());
    std::shared_ptr<Platform::AtspiWorkspace> workspace;
    std::shared_ptr<Platform::ScriptedSession> loginSession = std::make_shared<Platform::ScriptedSession>();
    CaptureBaselineDelegate::Environment environment;
    std::vector<std::string> lines;
};

TEST_F(CaptureBaselineDesktopTests, AuditsTheFixturesWindow) {
    if (!session->fixtureRunning()) session->startFixture();
    waitForFixture();
    environment = {{"TOLVI_BASELINE_OUTPUT", "build/baselines/audit"}, {"TOLVI_BASELINE_APP", fixtureID}};
    runMode();
    const fs::path root = baselines() / "audit";

    const nlohmann::json record = readJson(root / "environment.json");
    ASSERT_EQ(record["status"], "captured") << record.dump() << "\n" << session->logs();
    EXPECT_EQ(record["target_pid"], session->fixturePid());
    EXPECT_EQ(record["scope"], "one_running_application_window");
    EXPECT_TRUE(record["target_was_frontmost"].is_boolean());
    for (const char* file : {"running-apps.json", "snapshot.json", "nodes.json", "activity.sqlite", "observation.json",
                             "activity.json", "environment.json"})
        EXPECT_TRUE(fs::exists(root / file)) << file;

    const nlohmann::json nodes = readJson(root / "nodes.json");
    ASSERT_TRUE(nodes.is_array());
    EXPECT_GT(nodes.size(), 0U);
    EXPECT_EQ(record["node_count"], nodes.size());
    const nlohmann::json snapshot = readJson(root / "snapshot.json");
    EXPECT_EQ(snapshot["appID"], fixtureID);
    EXPECT_EQ(snapshot["windowTitle"], "Fixture Form");

    // The parser the chain selected, or "none"; the line shows it.
    ASSERT_TRUE(record["parser"].is_string());
    const std::string parser = record["parser"].get<std::string>();
    EXPECT_FALSE(parser.empty());
    EXPECT_EQ(lines, std::vector<std::string>{"app-capture-baseline: captured " + parser + " "});

    // The fixture is listed among the running applications with its executable.
    bool listed = false;
    for (const auto& entry : readJson(root / "running-apps.json")) {
        if (entry["id"] != fixtureID) continue;
        listed = true;
        EXPECT_EQ(entry["pid"], session->fixturePid());
        EXPECT_FALSE(entry["path"].get<std::string>().empty());
    }
    EXPECT_TRUE(listed);
}

TEST_F(CaptureBaselineDesktopTests, RunRecordsTheFixtureAndExportsEveryFeedEntry) {
    if (!session->fixtureRunning()) session->startFixture();
    waitForFixture();
    // The recorder polls on the real clock: the mode's ten seconds pass in real time, which leaves a
    // busy machine's desktop time to answer its first pass.
    recorderClock = Platform::systemClock();
    paceRealTime = true;
    environment = {{"TOLVI_BASELINE_OUTPUT", "build/baselines/run"}, {"TOLVI_BASELINE_SECONDS", "10"}};
    runMode();
    const fs::path root = baselines() / "run";

    ASSERT_EQ(lines.size(), 1U) << session->logs();
    const std::string text = readFile(root / "observations.jsonl");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::size_t count = 0;
    bool fixtureSeen = false;
    for (std::size_t from = 0; from < text.size(); ++count) {
        const auto end = text.find('\n', from);
        const nlohmann::json observation = Platform::Json::parse(text.substr(from, end - from));
        if (observation.contains("app") && observation["app"].value("app_id", "") == fixtureID) fixtureSeen = true;
        from = end + 1;
    }
    EXPECT_EQ(lines[0], "capture-baseline: persisted " + std::to_string(count) + " observation revisions");
    EXPECT_TRUE(fixtureSeen) << text << "\n" << session->logs();
    EXPECT_EQ(readJson(root / "environment.json")["status"], "running");
    EXPECT_TRUE(fs::exists(root / "activity.sqlite"));
}

TEST_F(CaptureBaselineDesktopTests, WatchAuditsTheFixtureStartedAfterItBegan) {
    if (session->fixtureRunning()) session->quitFixture();
    const fs::path root = baselines() / "watch";
    fs::create_directories(root);
    writeFile(root / "installed-apps.json", std::string(R"([{"id": ")") + fixtureID + R"("}])");
    writeFile(root / "initial-running-apps.json", "[]");
    environment = {{"TOLVI_BASELINE_OUTPUT", "build/baselines/watch"}, {"TOLVI_BASELINE_WATCH", "1"},
                   {"TOLVI_BASELINE_SECONDS", "600"}};

    bool started = false;
    runMode([&] {
        if (!started) {
            // The watch has begun (its first poll found nothing): now the fixture starts, and the
            // watch's next poll comes once the desktop knows it.
            session->startFixture();
            waitForFixture();
            started = true;
            return;
        }
        // Once the first attempt is written, the watch may stop.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root / "attempts" / fixtureID, error)) {
            if (fs::exists(entry.path() / "environment.json")) writeFile(root / "stop-watch", "");
        }
    });

    std::vector<fs::path> attempts;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "attempts" / fixtureID, error)) attempts.push_back(entry.path());
    ASSERT_FALSE(attempts.empty()) << session->logs();
    std::sort(attempts.begin(), attempts.end());
    const std::string suffix = "-" + std::to_string(session->fixturePid()) + "-1";
    const std::string first = attempts.front().filename().string();
    ASSERT_GE(first.size(), suffix.size());
    EXPECT_EQ(first.substr(first.size() - suffix.size()), suffix) << first;
    const nlohmann::json record = readJson(attempts.front() / "environment.json");
    EXPECT_EQ(record["status"], "captured") << record.dump() << "\n" << session->logs();
    EXPECT_EQ(record["target_pid"], session->fixturePid());
}

}  // namespace
}  // namespace MacHost
