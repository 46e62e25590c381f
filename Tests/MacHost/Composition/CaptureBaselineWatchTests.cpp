// The application watch over scripted running applications in virtual time; every attempt replays a
// small saved snapshot, so no accessibility is needed.

#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "MacHost/Composition/CaptureBaselineTestSupport.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

// One attempt folder's name, taken apart.
struct Attempt {
    std::string watchID;
    std::int32_t pid = 0;
    int number = 0;
    fs::path folder;
};

class CaptureBaselineWatchTests : public testing::CaptureBaselineFixture {
protected:
    void SetUp() override {
        CaptureBaselineFixture::SetUp();
        set(CaptureBaselineRules::Variable::output, "build/baselines/watch");
        set(CaptureBaselineRules::Variable::watch, "1");
        set(CaptureBaselineRules::Variable::replay, saveSnapshot(savedSnapshot()));
        fs::create_directories(root());
    }

    fs::path root() const { return baselines() / "watch"; }

    void inputs(const std::string& installed, const std::string& initiallyRunning) {
        writeFile(root() / "installed-apps.json", installed);
        writeFile(root() / "initial-running-apps.json", initiallyRunning);
    }

    // The attempts of application `id`, in the order of their pid and number.
    std::vector<Attempt> attempts(const std::string& id) const {
        std::vector<Attempt> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root() / "attempts" / id, error)) {
            const std::string name = entry.path().filename().string();
            const auto last = name.rfind('-');
            const auto middle = name.rfind('-', last - 1);
            found.push_back({name.substr(0, middle), std::stoi(name.substr(middle + 1, last - middle - 1)),
                             std::stoi(name.substr(last + 1)), entry.path()});
        }
        std::sort(found.begin(), found.end(),
                  [](const Attempt& a, const Attempt& b) { return std::pair(a.pid, a.number) < std::pair(b.pid, b.number); });
        return found;
    }

    // The numbers of the attempts on `pid`.
    std::vector<int> numbers(const std::vector<Attempt>& all, std::int32_t pid) const {
        std::vector<int> result;
        for (const Attempt& attempt : all)
            if (attempt.pid == pid) result.push_back(attempt.number);
        return result;
    }

    static std::vector<int> upTo(int count) {
        std::vector<int> result;
        for (int n = 1; n <= count; ++n) result.push_back(n);
        return result;
    }

    std::size_t observers() const {
        return session->lifecycle.observers(Platform::SessionNotification::sessionDidResignActive);
    }
};

TEST_F(CaptureBaselineWatchTests, AuditsOnlyNewInstalledApplicationsEachAttemptInItsOwnFolder) {
    inputs(R"([{"id": "org.example.New"}, {"id": "org.example.Old"}, {"name": "no id"}, {"id": 7}])",
           R"([{"id": "org.example.Old", "pid": 3}])");
    workspace->launch({.pid = 100, .id = "org.example.New"});
    workspace->launch({.pid = 101, .id = "org.example.Old"});
    workspace->launch({.pid = 102, .id = "org.example.Unlisted"});
    set(CaptureBaselineRules::Variable::seconds, "3");
    runMode();

    EXPECT_EQ(observers(), 0U);
    EXPECT_TRUE(attempts("org.example.Old").empty());
    EXPECT_TRUE(attempts("org.example.Unlisted").empty());
    const auto made = attempts("org.example.New");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(numbers(made, 100), upTo(3));
    // One watch identifier, a version 4 UUID in upper case.
    const auto id = Platform::Uuid::parse(made.front().watchID);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->version(), 4);
    EXPECT_EQ(id->text(), made.front().watchID);
    for (const Attempt& attempt : made) {
        EXPECT_EQ(attempt.watchID, made.front().watchID);
        // Each attempt is a whole audit; the replay passed through.
        const nlohmann::json record = readJson(attempt.folder / "environment.json");
        EXPECT_EQ(record["status"], "captured");
        EXPECT_EQ(record["scope"], "saved_tree_replay");
    }
    // One audit line per attempt, and nothing of the mode's own.
    EXPECT_EQ(lines.size(), made.size());
    for (const auto& line : lines) EXPECT_EQ(line.rfind("app-capture-baseline: captured ", 0), 0U) << line;
}

TEST_F(CaptureBaselineWatchTests, ThrottlesEachProcessToThirtyAttemptsASecondApart) {
    inputs(R"([{"id": "org.example.New"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.New"});
    set(CaptureBaselineRules::Variable::seconds, "36");
    runMode();

    const auto made = attempts("org.example.New");
    EXPECT_EQ(numbers(made, 100), upTo(30));
    std::optional<double> previous;
    for (const Attempt& attempt : made) {
        const double at = readJson(attempt.folder / "environment.json")["at"].get<double>();
        if (previous) {
            EXPECT_GE(at - *previous, CaptureBaselineDelegate::watchAttemptSpacing - 1e-6) << attempt.folder;
        }
        previous = at;
    }
}

TEST_F(CaptureBaselineWatchTests, TwoProcessesOfOneApplicationAreCountedApart) {
    inputs(R"([{"id": "org.example.New"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.New"});
    workspace->launch({.pid = 200, .id = "org.example.New"});
    set(CaptureBaselineRules::Variable::seconds, "2.5");
    runMode();
    const auto made = attempts("org.example.New");
    EXPECT_EQ(numbers(made, 100), upTo(3));
    EXPECT_EQ(numbers(made, 200), upTo(3));
}

TEST_F(CaptureBaselineWatchTests, EachAttemptTargetsItsApplication) {
    // Without a replay the attempt captures live: it finds exactly its application's process and is
    // blocked only by the missing accessibility permission.
    environment.erase(std::string(CaptureBaselineRules::Variable::replay));
    set(CaptureBaselineRules::Variable::app, "org.example.Other");
    inputs(R"([{"id": "org.example.New"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.New"});
    set(CaptureBaselineRules::Variable::seconds, "0.5");
    runMode();
    const auto made = attempts("org.example.New");
    ASSERT_EQ(made.size(), 1U);
    const nlohmann::json record = readJson(made.front().folder / "environment.json");
    EXPECT_EQ(record["scope"], "one_running_application_window");
    EXPECT_EQ(record["capture_error"], "permission");
}

TEST_F(CaptureBaselineWatchTests, RelaunchCountsFromOneAgain) {
    inputs(R"([{"id": "org.example.New"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.New"});
    set(CaptureBaselineRules::Variable::seconds, "5");
    bool relaunched = false;
    runMode([&](double elapsed) {
        if (!relaunched && elapsed >= 2.55) {
            workspace->terminate(100);
            workspace->launch({.pid = 150, .id = "org.example.New"});
            relaunched = true;
        }
    });
    const auto made = attempts("org.example.New");
    EXPECT_EQ(numbers(made, 100), upTo(3));
    EXPECT_EQ(numbers(made, 150), upTo(3));
}

TEST_F(CaptureBaselineWatchTests, ListsThatAreNotArraysOfObjectsCountAsEmpty) {
    struct Case {
        std::string installed;
        std::string initiallyRunning;
        bool audited;
    };
    const Case cases[] = {
        {R"({"id": "org.example.New"})", "[]", false},
        {R"([{"id": "org.example.New"}, "org.example.New"])", "[]", false},
        {R"([{"id": "org.example.New"}])", R"({"id": "org.example.New"})", true},
        {R"([{"id": "org.example.New"}])", R"([{"id": "org.example.New"}, 3])", true},
    };
    workspace->launch({.pid = 100, .id = "org.example.New"});
    set(CaptureBaselineRules::Variable::seconds, "0");
    for (const Case& c : cases) {
        fs::remove_all(root() / "attempts");
        inputs(c.installed, c.initiallyRunning);
        runMode();
        EXPECT_EQ(!attempts("org.example.New").empty(), c.audited) << c.installed << " / " << c.initiallyRunning;
    }
}

TEST_F(CaptureBaselineWatchTests, MissingOrBrokenInputFailsBeforeAnyAudit) {
    workspace->launch({.pid = 100, .id = "org.example.New"});
    struct Case {
        std::optional<std::string> installed;
        std::optional<std::string> initiallyRunning;
        std::string line;
    };
    const Case cases[] = {
        {std::nullopt, "[]", "capture-baseline: NSPOSIXErrorDomain 2"},
        {R"([{"id": "org.example.New"}])", std::nullopt, "capture-baseline: NSPOSIXErrorDomain 2"},
        {R"([{"id": "org.example.New"}])", "[", "capture-baseline: Platform.DecodingError 3"},
    };
    for (const Case& c : cases) {
        fs::remove(root() / "installed-apps.json");
        fs::remove(root() / "initial-running-apps.json");
        if (c.installed) writeFile(root() / "installed-apps.json", *c.installed);
        if (c.initiallyRunning) writeFile(root() / "initial-running-apps.json", *c.initiallyRunning);
        // The stop marker does not spare the inputs.
        writeFile(root() / "stop-watch", "");
        lines.clear();
        runMode();
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_EQ(observers(), 0U);
        EXPECT_FALSE(fs::exists(root() / "attempts"));
    }
}

TEST_F(CaptureBaselineWatchTests, StopMarkerFileOrFolderEndsTheWatchAtAPollsStart) {
    inputs(R"([{"id": "org.example.New"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.New"});
    set(CaptureBaselineRules::Variable::seconds, "600");
    for (const bool asFolder : {false, true}) {
        fs::remove_all(root() / "stop-watch");
        if (asFolder) fs::create_directory(root() / "stop-watch");
        else writeFile(root() / "stop-watch", "");
        lines.clear();
        runMode();
        EXPECT_TRUE(lines.empty());
        EXPECT_FALSE(fs::exists(root() / "attempts"));
        EXPECT_EQ(observers(), 0U);
    }

    // Made while the watch runs: no poll starts after it.
    fs::remove_all(root() / "stop-watch");
    double stoppedAt = 0;
    const double start = clock->continuous();
    runMode([&](double elapsed) {
        if (elapsed >= 2.55 && !fs::exists(root() / "stop-watch")) {
            writeFile(root() / "stop-watch", "");
            stoppedAt = elapsed;
        }
    });
    EXPECT_EQ(numbers(attempts("org.example.New"), 100), upTo(3));
    ASSERT_GT(stoppedAt, 0);
    EXPECT_LT(clock->continuous() - start, stoppedAt + 2 * CaptureBaselineDelegate::watchPollInterval);
}

TEST_F(CaptureBaselineWatchTests, DurationIsClampedToOneSecondAtLeast) {
    inputs("[]", "[]");
    set(CaptureBaselineRules::Variable::seconds, "0");
    const double start = clock->continuous();
    runMode();
    EXPECT_GE(clock->continuous() - start, 1.0 - 1e-9);
    EXPECT_LT(clock->continuous() - start, 1.0 + CaptureBaselineDelegate::watchPollInterval + 1e-6);
}

TEST_F(CaptureBaselineWatchTests, SessionResigningLetsTheCurrentAuditFinishAndEndsTheWatch) {
    inputs(R"([{"id": "org.example.A"}, {"id": "org.example.B"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.A"});
    workspace->launch({.pid = 200, .id = "org.example.B"});
    set(CaptureBaselineRules::Variable::seconds, "600");
    delegate = makeDelegate();
    auto task = Platform::spawn(main.executor(), delegate->run());
    // The first audit waits on the store's executor: the session resigns meanwhile.
    main.drain();
    ASSERT_TRUE(fs::exists(root() / "attempts" / "org.example.A"));
    ASSERT_FALSE(task.isDone());
    EXPECT_EQ(session->lifecycle.post(Platform::SessionNotification::sessionDidResignActive), 1U);
    // The watch still pauses once before it looks at the flag again.
    for (int round = 0; round < 10 && !task.isDone(); ++round) {
        while (main.drain() + store.drain() > 0) {
        }
        if (!task.isDone()) clock->advance(CaptureBaselineDelegate::watchPollInterval);
    }
    ASSERT_TRUE(task.isDone());
    EXPECT_FALSE(delegate->watcherSessionAvailable());
    const auto made = attempts("org.example.A");
    ASSERT_EQ(made.size(), 1U);
    EXPECT_EQ(readJson(made.front().folder / "environment.json")["status"], "captured");
    EXPECT_FALSE(fs::exists(root() / "attempts" / "org.example.B"));
    EXPECT_EQ(lines.size(), 1U);  // the audit's line; the watch ended normally
    EXPECT_EQ(observers(), 0U);
}

TEST_F(CaptureBaselineWatchTests, DeadlinePassingDuringAPollStillAuditsItsCandidates) {
    inputs(R"([{"id": "org.example.A"}, {"id": "org.example.B"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.A"});
    workspace->launch({.pid = 200, .id = "org.example.B"});
    set(CaptureBaselineRules::Variable::seconds, "1");
    delegate = makeDelegate();
    auto task = Platform::spawn(main.executor(), delegate->run());
    // The first audit waits on the store's executor while the deadline passes.
    main.drain();
    ASSERT_TRUE(fs::exists(root() / "attempts" / "org.example.A"));
    clock->advance(5);
    for (int round = 0; round < 10 && !task.isDone(); ++round) {
        while (main.drain() + store.drain() > 0) {
        }
        if (!task.isDone()) clock->advance(CaptureBaselineDelegate::watchPollInterval);
    }
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(numbers(attempts("org.example.A"), 100), upTo(1));
    EXPECT_EQ(numbers(attempts("org.example.B"), 200), upTo(1));
    EXPECT_EQ(lines.size(), 2U);
}

TEST_F(CaptureBaselineWatchTests, AuditThatThrowsEndsTheWatchWithItsError) {
    inputs(R"([{"id": "org.example.New"}])", "[]");
    workspace->launch({.pid = 100, .id = "org.example.New"});
    set(CaptureBaselineRules::Variable::seconds, "600");
    runMode([&](double elapsed) {
        if (elapsed >= 1.55) fs::remove(binary());
    });
    const auto made = attempts("org.example.New");
    EXPECT_EQ(numbers(made, 100), upTo(3));
    EXPECT_TRUE(fs::exists(made.back().folder / "running-apps.json"));
    EXPECT_FALSE(fs::exists(made.back().folder / "environment.json"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "capture-baseline: NSPOSIXErrorDomain 2");
    EXPECT_EQ(observers(), 0U);
}

TEST_F(CaptureBaselineWatchTests, IdentifiersThatAreNoFolderNameAreNeverAudited) {
    const std::vector<std::string> unsafe = {"../x", "a/b", ".", "", "..", std::string("a\0b", 3)};
    nlohmann::json installed = nlohmann::json::array();
    std::int32_t pid = 100;
    for (const auto& id : unsafe) {
        installed.push_back({{"id", id}});
        workspace->launch({.pid = pid++, .id = id});
    }
    inputs(installed.dump(), "[]");
    set(CaptureBaselineRules::Variable::seconds, "2");
    runMode();
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(fs::exists(root() / "attempts"));
    EXPECT_FALSE(fs::exists(root() / "x"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"initial-running-apps.json", "installed-apps.json"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(baselines()), fs::directory_iterator()), 2);  // saved.json, watch
}

}  // namespace
}  // namespace MacHost
