// The application's launch as a person sees it, on a private desktop with a tray host (Tests/Support/
// DesktopSession): from the spawn of `Tolvi` until the tray holds its icon window.
//
// - startToTrayIcon: on a data root prepared by an earlier launch, ten launches one after the other
//   (each ended by SIGTERM before the next); the median is the figure (target at most 500 ms).
// - trayIconBeforeSlowStore: the store's preparation held up by a competing writer (this process
//   holds the store's write lock for 3 s after the spawn, and preparation waits for it): the icon is
//   in the tray long before the preparation can end. Reported: when the icon appeared, when the lock
//   was let go, and when the store got its first write of this launch (the runtime's restart gap,
//   which follows the preparation); the run fails if the icon came after the lock was let go or the
//   store was written while the lock was held.

#include "MacHost/Shell/AppProcessSupport.hpp"
#include "Support/DesktopSession.hpp"
#include "Support/SharedHarness.hpp"
#include "Support/BuildPaths.hpp"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Testing::DesktopSession;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One desktop session and one prepared data root for the whole program.
struct Launcher {
    DesktopSession session{DesktopSession::Parameters{.trayHost = true}};
    MacHost::testing::ApplicationFolders folders;
    fs::path program;

    Launcher() {
        if (BuildPaths::appProgram() && BuildPaths::scriptedModelWorker())
            program = MacHost::testing::stageApplication(
                fs::path(BuildPaths::endToEndDirectory()) / "App", BuildPaths::appProgram(), BuildPaths::appInfo(),
                BuildPaths::scriptedModelWorker());
    }

    pid_t launch() {
        return session.startProgram("Tolvi", {program.string()}, folders.environment(session.dataHome()));
    }

    // Polls until the tray holds the icon of `app`; the seconds since `start`, or none after 30 s.
    std::optional<double> awaitIcon(pid_t app, Clock::time_point start) {
        std::optional<double> shown;
        DesktopSession::waitUntil(
            [&] {
                if (session.trayIcon(app)) shown = secondsSince(start);
                return shown.has_value();
            },
            30.0, 0.001);
        return shown;
    }

    // SIGTERM and the bounded quit; what went wrong, or nothing when it ended with status 0 within 10 s.
    std::string quit(pid_t app) {
        ::kill(app, SIGTERM);
        const std::optional<int> status = session.waitForExit(app, 10.0);
        if (status == 0) return {};
        return (status ? "exit status " + std::to_string(*status) : std::string("still running 10 s after SIGTERM")) +
               "\n" + session.logs();
    }

    // The first launch: the store prepared and recording begun, then quit.
    std::string prepare() {
        if (program.empty()) return "this build has no Tolvi executable";
        const pid_t app = launch();
        const bool ready = DesktopSession::waitUntil(
            [&] { return MacHost::testing::storeCount(folders.database(), MacHost::testing::framesQuery) > 0; }, 60.0,
            0.02);
        const std::string quitError = quit(app);
        if (!ready) return "the preparing launch recorded nothing:\n" + session.logs();
        if (!quitError.empty()) return "the preparing launch did not quit: " + quitError;
        return {};
    }
};

Launcher* launcher(benchmark::State& state) { return Testing::sharedHarness(state, &Launcher::prepare); }

void startToTrayIcon(benchmark::State& state) {
    Launcher* l = launcher(state);
    if (!l) return;
    for (auto _ : state) {
        const auto start = Clock::now();
        const pid_t app = l->launch();
        const std::optional<double> shown = l->awaitIcon(app, start);
        const std::string quitError = l->quit(app);
        if (!shown) {
            state.SkipWithError(("no icon in the tray:\n" + l->session.logs()).c_str());
            return;
        }
        if (!quitError.empty()) {
            state.SkipWithError(("no orderly quit: " + quitError).c_str());
            return;
        }
        state.SetIterationTime(*shown);
    }
}
BENCHMARK(startToTrayIcon)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Holds the write lock of the store at `path` while it lives.
class WriteLock {
public:
    explicit WriteLock(const fs::path& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db_, 5000);
            held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~WriteLock() { release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool held() const { return held_; }
    void release() {
        if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

void trayIconBeforeSlowStore(benchmark::State& state) {
    Launcher* l = launcher(state);
    if (!l) return;
    constexpr double lockSeconds = 3.0;
    for (auto _ : state) {
        const fs::path database = l->folders.database();
        const long long before = MacHost::testing::storeCount(database, MacHost::testing::framesQuery).value_or(-1);
        WriteLock lock(database);
        if (!lock.held() || before < 0) {
            state.SkipWithError("cannot hold the store's write lock");
            return;
        }
        const auto start = Clock::now();
        const pid_t app = l->launch();
        const std::optional<double> shown = l->awaitIcon(app, start);
        // The lock is let go 3 s after the spawn; the store stays unwritten until then.
        bool writtenEarly = false;
        DesktopSession::waitUntil(
            [&] {
                writtenEarly = writtenEarly || MacHost::testing::storeCount(database, MacHost::testing::framesQuery) != before;
                return secondsSince(start) >= lockSeconds;
            },
            lockSeconds + 1.0, 0.01);
        const double released = secondsSince(start);
        lock.release();
        std::optional<double> written;
        DesktopSession::waitUntil(
            [&] {
                if (MacHost::testing::storeCount(database, MacHost::testing::framesQuery) > before)
                    written = secondsSince(start);
                return written.has_value();
            },
            30.0, 0.005);
        const std::string quitError = l->quit(app);
        if (!shown || !written) {
            state.SkipWithError(("no icon, or no write after the lock:\n" + l->session.logs()).c_str());
            return;
        }
        if (!quitError.empty()) {
            state.SkipWithError(("no orderly quit: " + quitError).c_str());
            return;
        }
        if (writtenEarly || *shown >= released) {
            state.SkipWithError("the icon waited for the store's preparation, or the store was written under the lock");
            return;
        }
        state.SetIterationTime(*shown);
        state.counters["icon_ms"] = *shown * 1000;
        state.counters["lock_released_ms"] = released * 1000;
        state.counters["first_write_ms"] = *written * 1000;
    }
}
BENCHMARK(trayIconBeforeSlowStore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
