#pragma once

// A capture-baseline delegate over scripted services in virtual time, in a temporary current
// directory holding build/baselines; the mode's printed lines are kept.

#include "MacHost/Composition/CaptureBaselineDelegate.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Session/LoginSession.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MacHost::testing {

class CaptureBaselineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(baselines());
        writeFile(binary(), "the program's bytes");
        accessibility->setTrusted(false);
        // An active session on the console with its screen unlocked.
        session->setDictionary(std::map<std::string, Platform::SessionValue, std::less<>>{
            {std::string(Platform::SessionKey::screenIsLocked), false},
            {std::string(Platform::SessionKey::onConsole), true},
            {std::string(Platform::SessionKey::loginDone), true}});
    }

    std::filesystem::path cwd() const { return folder.path() / "work"; }
    std::filesystem::path baselines() const { return cwd() / "build" / "baselines"; }
    std::filesystem::path binary() const { return folder.path() / "program"; }

    std::shared_ptr<CaptureBaselineDelegate> makeDelegate() {
        return CaptureBaselineDelegate::make({
            .environment = environment,
            .executable = "Tolvi",
            .binary = binary(),
            .currentDirectory = cwd(),
            .bundle = bundle,
            .clock = clock,
            .mainExecutor = main.executor(),
            .storeExecutor = store.executor(),
            .loopExecutor = main.executor(),
            .modelLog = std::make_shared<Intelligence::ModelErrorLog>(folder.path() / "model-log", 1048576),
            .workspace = workspace,
            .session = session,
            .recorder = {.config = {},
                         .accessibility = accessibility,
                         .workspace = workspace,
                         .mainThread = mainThread,
                         .clock = recorderClock,
                         .executor = main.executor()},
            .local = Capture::LocalContext::inZone("Asia/Kathmandu", "en_US", [] { return Platform::Instant(0); }),
            .operatingSystem = [] { return std::string("Test OS 1; Linux 6.1"); },
            .print = [this](const std::string& line) { lines.push_back(line); },
        });
    }

    // Runs the mode to its end. Each round drains both executors, calls `round` (when given) with the
    // virtual seconds gone by, and moves virtual time on by `step` while the mode waits on the clock.
    // When the mode waits on no timer, it waits for the recorder's worker with `waitForWorkers`, and
    // otherwise fails the test.
    void runMode(const std::function<void(double)>& round = {}, double step = 0.1, bool waitForWorkers = false) {
        delegate = makeDelegate();
        auto task = Platform::spawn(main.executor(), delegate->run());
        const double start = clock->continuous();
        for (;;) {
            while (main.drain() + store.drain() > 0) {
            }
            if (task.isDone()) break;
            if (round) round(clock->continuous() - start);
            while (main.drain() + store.drain() > 0) {
            }
            if (task.isDone()) break;
            if (clock->pendingTimers() == 0) {
                if (waitForWorkers && main.runOne() > 0) continue;
                ADD_FAILURE() << "the mode waits on nothing";
                return;
            }
            clock->advance(step);
        }
    }

    // Gives the recorder a virtual clock of its own that nothing moves on, for a test whose recorder
    // works on its thread while the mode's clock runs: its polling waits and its worker's read
    // deadlines then never run out, where on the real clock a busy machine can run a read's deadline
    // out before the worker gets to it, and that pass records nothing.
    void holdRecorderClock() {
        recorderClock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant(800000000), .executor = &main});
    }

    // Sets a variable of the mode's environment.
    void set(std::string_view name, std::string value) { environment[std::string(name)] = std::move(value); }

    static nlohmann::json readJson(const std::filesystem::path& file) { return Platform::Json::parse(readFile(file)); }

    // A small saved window: a window with a heading and a text.
    static ruvuzavoreduvoz::TreeSnapshot savedSnapshot(Platform::Instant at = Platform::Instant(800000000)) {
        std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes;
        nodes.emplace_back(ruvuzavoreduvoz::AccessibilityTreeNode::Parameters{.role = "AXWindow", .text = "Notes", .depth = 0});
        nodes.emplace_back(ruvuzavoreduvoz::AccessibilityTreeNode::Parameters{.role = "AXHeading", .text = "Plan", .depth = 1});
        nodes.emplace_back(
            ruvuzavoreduvoz::AccessibilityTreeNode::Parameters{.role = "AXStaticText", .text = "Write the report", .depth = 2});
        return ruvuzavoreduvoz::TreeSnapshot(ruvuzavoreduvoz::TreeSnapshot::Parameters{
            .timestamp = at,
            .appName = "Editor",
            .appID = "org.example.Editor",
            .windowTitle = "Notes",
            .windowID = "w1",
            .nodes = std::move(nodes),
        });
    }

    // Saves `snapshot` as JSON under build/baselines and answers its path relative to the current
    // directory.
    std::string saveSnapshot(const ruvuzavoreduvoz::TreeSnapshot& snapshot, const std::string& name = "saved.json") {
        writeFile(baselines() / name, Platform::Json::dump(snapshot.toJson()));
        return "build/baselines/" + name;
    }

    TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor store;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Platform::Instant(800000000), .executor = &main});
    // The recorder's clock: its worker reads keep their deadlines on it.
    std::shared_ptr<Platform::Clock> recorderClock = clock;
    std::shared_ptr<Platform::MainThread> mainThread = std::make_shared<Platform::ExecutorMainThread>(main.executor());
    std::shared_ptr<Platform::ScriptedWorkspace> workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    std::shared_ptr<Platform::ScriptedSession> session = std::make_shared<Platform::ScriptedSession>();
    std::shared_ptr<Platform::ScriptedAccessibility> accessibility = std::make_shared<Platform::ScriptedAccessibility>();
    Platform::BundleInfo bundle;
    CaptureBaselineDelegate::Environment environment;
    std::vector<std::string> lines;
    std::shared_ptr<CaptureBaselineDelegate> delegate;
};

}  // namespace MacHost::testing
