// What the running application costs while the window in front does not change, on a private
// desktop of the harness (Tests/Support/DesktopSession) with real applications: `Tolvi` records a
// Chromium page (a local file), a gedit buffer or an xfce4-terminal, and in the same run a naive
// reader walks the same window once every 3 s in a process of its own (this program started with
// --naive-walk: libatspi as it comes, every node's role, name and text, recursively).
//
// Each benchmark settles the window in front (a frame of it stored), then measures a window of
// TOLVI_IDLE_SECONDS of wall time (default 60; 600 shows whether the memory stays flat):
// - tolvi_cpu_pct, naive_cpu_pct: user + system CPU of each process (/proc/<pid>/stat) over the
//   window, in percent of one core, and naive/tolvi as their ratio;
// - tolvi_calls/min: the method calls `Tolvi` sent on the accessibility bus (a dbus-monitor on that
//   bus, its senders resolved to processes); naive_reads/min: the getters the naive reader called
//   (see WalkCount), naive_bus_calls/min the calls of it the monitor saw;
// - tolvi_rss_start_MB, tolvi_rss_half_MB, tolvi_rss_end_MB: the resident memory of `Tolvi` at the
//   window's start, middle and end;
// - naive_nodes: the nodes of the naive walk's last pass; frames: the frames `Tolvi` stored in the
//   window; load_1min: the machine's load average when the window ended.

#include "MacHost/Shell/AppProcessSupport.hpp"
#include "Support/DesktopSession.hpp"
#include "Support/SharedHarness.hpp"
#include "Support/BuildPaths.hpp"

#include <atspi/atspi.h>
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Testing::DesktopSession;

// ---- The naive reader (this program run with --naive-walk <pid> <seconds>) ----

// What one pass of the naive reader did: the nodes it read and the getters it called. libatspi
// answers some of them from its cache (kept by the application's events) and sends the rest on a
// direct connection to the application where it has one, which a monitor of the bus does not see;
// so the getters are counted here, as the most calls the pass can have made. (Its cache cannot be
// switched off: an event's handler then reads states while a call waits, and libdbus deadlocks.)
struct WalkCount {
    std::size_t nodes = 0;
    std::size_t calls = 0;
};

// One node and everything below it: role, name and text read afresh, children one by one.
void walkNode(AtspiAccessible* node, int depth, WalkCount& count) {
    GError* error = nullptr;
    ++count.nodes;
    count.calls += 4;  // role, name, interfaces, child count
    benchmark::DoNotOptimize(atspi_accessible_get_role(node, &error));
    g_clear_error(&error);
    g_free(atspi_accessible_get_name(node, &error));
    g_clear_error(&error);
    if (AtspiText* text = atspi_accessible_get_text_iface(node)) {
        const gint characters = atspi_text_get_character_count(text, &error);
        g_clear_error(&error);
        ++count.calls;
        if (characters > 0) {
            g_free(atspi_text_get_text(text, 0, characters, &error));
            ++count.calls;
        }
        g_clear_error(&error);
        g_object_unref(text);
    }
    if (depth >= 200) return;
    const gint children = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (gint i = 0; i < children && count.nodes < 20000; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error);
        g_clear_error(&error);
        ++count.calls;
        if (!child) continue;
        walkNode(child, depth + 1, count);
        g_object_unref(child);
    }
}

// The application of process `pid`, its active window (else its first), walked whole.
WalkCount walkWindowOf(pid_t pid) {
    GError* error = nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    WalkCount count;
    const gint apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    ++count.calls;
    for (gint i = 0; i < apps && count.nodes == 0; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        ++count.calls;
        if (!app) continue;
        const guint appPid = atspi_accessible_get_process_id(app, &error);
        g_clear_error(&error);
        ++count.calls;
        if (static_cast<pid_t>(appPid) == pid) {
            AtspiAccessible* chosen = nullptr;
            const gint windows = atspi_accessible_get_child_count(app, &error);
            g_clear_error(&error);
            ++count.calls;
            for (gint w = 0; w < windows; ++w) {
                AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, &error);
                g_clear_error(&error);
                count.calls += 2;  // the window and its states
                if (!window) continue;
                AtspiStateSet* states = atspi_accessible_get_state_set(window);
                const bool active = states && atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
                if (states) g_object_unref(states);
                if (!chosen || active) {
                    if (chosen) g_object_unref(chosen);
                    chosen = window;
                } else {
                    g_object_unref(window);
                }
                if (active) break;
            }
            if (chosen) {
                walkNode(chosen, 0, count);
                g_object_unref(chosen);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return count;
}

int naiveWalk(pid_t pid, double interval) {
    if (atspi_init() < 0) return 1;
    for (;;) {
        const auto next = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
        const WalkCount count = walkWindowOf(pid);
        std::printf("walk %zu %zu\n", count.nodes, count.calls);
        std::fflush(stdout);
        std::this_thread::sleep_until(next);
    }
}

// ---- Reading processes from outside ----

// User + system CPU seconds of `pid` so far; none once it is gone.
std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    if (values.size() < 13) return std::nullopt;  // state is field 3; utime 14 and stime 15
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (std::stod(values[11]) + std::stod(values[12])) / ticks;
}

// The resident memory of `pid` in megabytes; 0 once it is gone.
double residentMegabytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double loadAverage() {
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

std::string installed(const std::string& name) {
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const fs::path path = fs::path(dir) / name;
        if (::access(path.c_str(), X_OK) == 0) return path.string();
    }
    return {};
}

double idleSeconds() {
    const char* value = std::getenv("TOLVI_IDLE_SECONDS");
    const double seconds = value ? std::atof(value) : 60.0;
    return seconds > 0 ? seconds : 60.0;
}

// The front applications of the benchmarks.
struct Scene {
    const char* name;
    const char* appQuery;  // frames of the application in the store
};
const Scene scenes[] = {
    {"chromium", "SELECT count(*) FROM observations WHERE CAST(app AS TEXT) LIKE '%chrom%'"},
    {"gedit", "SELECT count(*) FROM observations WHERE CAST(app AS TEXT) LIKE '%gedit%'"},
    {"xfce4-terminal", "SELECT count(*) FROM observations WHERE CAST(app AS TEXT) LIKE '%xfce4-terminal%'"},
};

// One desktop session and one running `Tolvi` for the whole program.
struct Harness {
    DesktopSession session{DesktopSession::Parameters{.startFixture = false, .trayHost = true}};
    MacHost::testing::ApplicationFolders folders;
    MacHost::testing::TemporaryFolder work;
    fs::path program;
    pid_t app = -1;
    std::string busAddress;
    int runs = 0;  // a fresh log name for every helper program

    Harness() {
        if (BuildPaths::appProgram() && BuildPaths::scriptedModelWorker())
            program = MacHost::testing::stageApplication(
                fs::path(BuildPaths::endToEndDirectory()) / "App", BuildPaths::appProgram(), BuildPaths::appInfo(),
                BuildPaths::scriptedModelWorker());
    }
    ~Harness() {
        if (app > 0) {
            ::kill(app, SIGTERM);
            session.waitForExit(app, 10.0);
        }
    }

    std::string start() {
        if (program.empty()) return "this build has no Tolvi executable";
        app = session.startProgram("Tolvi", {program.string()}, folders.environment(session.dataHome()));
        // The accessibility bus's address, for the monitor.
        const std::string output = runTool(
            {"/usr/bin/gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
             "--method", "org.a11y.Bus.GetAddress"});
        const auto open = output.find('\'');
        const auto close = output.rfind('\'');
        if (open == std::string::npos || close <= open) return "no accessibility bus address: " + output;
        busAddress = output.substr(open + 1, close - open - 1);
        return {};
    }

    // Runs a helper program to its end (bounded) and returns what it wrote.
    std::string runTool(const std::vector<std::string>& arguments) {
        const std::string name = "tool-" + std::to_string(++runs);
        const pid_t pid = session.startProgram(name, arguments);
        session.waitForExit(pid, 30.0);
        return session.programLog(name);
    }

    void stop(pid_t pid, double seconds = 10.0) {
        ::kill(-pid, SIGTERM);
        if (!session.waitForExit(pid, seconds)) {
            ::kill(-pid, SIGKILL);
            session.waitForExit(pid, 5.0);
        }
    }

    // Starts the scene's application showing what it shows during the measurement.
    pid_t launch(const Scene& scene) {
        const std::string name = scene.name;
        if (name == "chromium") {
            const fs::path page = work.path() / "page.html";
            std::ofstream out(page);
            out << "<!doctype html><html><head><title>Harbour Notes</title></head><body><header><p>Harbour "
                   "committee</p></header><nav><a href=\"#a\">Minutes</a> <a href=\"#b\">Survey</a></nav><main>"
                   "<h1>Promenade works</h1>";
            for (int i = 0; i < 40; ++i)
                out << "<h2>Item " << i << "</h2><p>The committee read the survey of section " << i
                    << " and asked for <b>the tree count</b> before the next reading.</p><ul><li>Lighthouse</li>"
                       "<li>Quay wall</li></ul>";
            out << "</main><footer><p>Minutes kept by the secretary</p></footer></body></html>";
            out.close();
            return session.startProgram(
                "chromium",
                {installed("chromium"), "--no-sandbox", "--user-data-dir=" + (work.path() / "profile").string(),
                 "--no-first-run", "--no-default-browser-check", "--force-renderer-accessibility", "--disable-gpu",
                 "--password-store=basic", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-default-apps", "--no-proxy-server", "--window-position=0,0",
                 "--window-size=1000,760", "file://" + page.string()},
                {"ACCESSIBILITY_ENABLED=1", "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/chromium.desktop"});
        }
        if (name == "gedit") {
            const fs::path document = work.path() / "promenade.txt";
            std::ofstream out(document);
            for (int i = 0; i < 200; ++i)
                out << "Line " << i << ": the harbour promenade's survey, second reading on Tuesday.\n";
            out.close();
            return session.startProgram("gedit", {installed("gedit"), "--standalone", document.string()});
        }
        const std::string script =
            "printf '\\033]0;promenade build\\007'; for i in $(seq 1 200); do echo \"promenade-build: part $i of 200 "
            "linked\"; done; exec sleep 100000";
        return session.startProgram("xfce4-terminal",
                                    {installed("xfce4-terminal"), "--disable-server", "-x", "sh", "-c", script});
    }

    // Clicks into the largest window of `pid` until `Tolvi` has stored a frame of it.
    bool bringToFront(pid_t pid, const Scene& scene) {
        const long long before = MacHost::testing::storeCount(folders.database(), scene.appQuery).value_or(0);
        auto lastClick = Clock::now() - std::chrono::seconds(10);
        return DesktopSession::waitUntil(
            [&] {
                if (MacHost::testing::storeCount(folders.database(), scene.appQuery).value_or(0) > before) return true;
                if (Clock::now() - lastClick < std::chrono::seconds(4)) return false;
                const auto windows = session.topLevelWindows(pid);
                if (windows.empty()) return false;
                const auto largest = std::max_element(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
                    return a.width * a.height < b.width * b.height;
                });
                session.click(largest->x + largest->width / 2, largest->y + largest->height / 2);
                lastClick = Clock::now();
                return false;
            },
            120.0, 0.1);
    }

    // Method calls on the accessibility bus per sending process, from a monitor's profile output.
    std::map<pid_t, long long> callsByProcess(const std::string& log) {
        std::map<std::string, long long> bySender;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("mc\t", 0) != 0) continue;
            std::istringstream fields(line);
            std::string kind, time, serial, sender;
            std::getline(fields, kind, '\t');
            std::getline(fields, time, '\t');
            std::getline(fields, serial, '\t');
            std::getline(fields, sender, '\t');
            ++bySender[sender];
        }
        std::map<pid_t, long long> byProcess;
        for (const auto& [sender, count] : bySender) {
            const std::string reply = runTool({"/usr/bin/dbus-send", "--bus=" + busAddress, "--print-reply",
                                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + sender});
            const auto at = reply.find("uint32 ");
            if (at != std::string::npos) byProcess[static_cast<pid_t>(std::atoi(reply.c_str() + at + 7))] += count;
        }
        return byProcess;
    }
};

Harness* harness(benchmark::State& state) { return Testing::sharedHarness(state, &Harness::start); }

// The naive reader's passes so far, as it reported them.
std::vector<WalkCount> walks(const std::string& log) {
    std::vector<WalkCount> taken;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        WalkCount count;
        if (std::sscanf(line.c_str(), "walk %zu %zu", &count.nodes, &count.calls) == 2) taken.push_back(count);
    }
    return taken;
}

void IdleWindow(benchmark::State& state) {
    Harness* h = harness(state);
    if (!h) return;
    const Scene& scene = scenes[state.range(0)];
    const double seconds = idleSeconds();
    for (auto _ : state) {
        const pid_t front = h->launch(scene);
        if (!h->bringToFront(front, scene)) {
            h->stop(front);
            state.SkipWithError((std::string("no frame of ") + scene.name + " stored:\n" + h->session.logs() +
                                 h->session.programLog("Tolvi"))
                                    .c_str());
            return;
        }
        // The application's own start settles, and the recorder's first walks of the window are done.
        std::this_thread::sleep_for(std::chrono::seconds(15));

        const std::string walkerLog = std::string("naive-walk-") + scene.name;
        const pid_t walker = h->session.startProgram(
            walkerLog, {fs::read_symlink("/proc/self/exe").string(), "--naive-walk", std::to_string(front), "3"});
        const std::string monitorLog = std::string("monitor-") + scene.name;
        const pid_t monitor = h->session.startProgram(
            monitorLog, {"/usr/bin/stdbuf", "-oL", "/usr/bin/dbus-monitor", "--address", h->busAddress, "--profile"});
        // The walker's start (libatspi's setup, its first walk) is not measured.
        DesktopSession::waitUntil([&] { return walks(h->session.programLog(walkerLog)).size() >= 2; }, 30.0, 0.05);
        const std::size_t walksBefore = walks(h->session.programLog(walkerLog)).size();

        const auto start = Clock::now();
        const long long framesBefore = MacHost::testing::storeCount(h->folders.database(), MacHost::testing::framesQuery).value_or(0);
        const std::size_t monitoredBefore = h->session.programLog(monitorLog).size();
        const double tolviBefore = cpuSeconds(h->app).value_or(0);
        const double walkerBefore = cpuSeconds(walker).value_or(0);
        const double rssStart = residentMegabytes(h->app);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        const double rssHalf = residentMegabytes(h->app);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        const double tolviAfter = cpuSeconds(h->app).value_or(0);
        const double walkerAfter = cpuSeconds(walker).value_or(0);
        const double rssEnd = residentMegabytes(h->app);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const long long framesAfter = MacHost::testing::storeCount(h->folders.database(), MacHost::testing::framesQuery).value_or(0);
        const std::string monitored = h->session.programLog(monitorLog).substr(monitoredBefore);
        h->stop(monitor);
        const std::map<pid_t, long long> calls = h->callsByProcess(monitored);
        const std::vector<WalkCount> walked = walks(h->session.programLog(walkerLog));
        double walkerCalls = 0;
        for (std::size_t i = walksBefore; i < walked.size(); ++i) walkerCalls += static_cast<double>(walked[i].calls);
        h->stop(walker);
        h->stop(front);

        const double tolviCpu = (tolviAfter - tolviBefore) / elapsed * 100.0;
        const double walkerCpu = (walkerAfter - walkerBefore) / elapsed * 100.0;
        const auto callsOf = [&](pid_t pid) {
            const auto found = calls.find(pid);
            return found == calls.end() ? 0.0 : static_cast<double>(found->second) * 60.0 / elapsed;
        };
        state.SetIterationTime(elapsed);
        state.counters["tolvi_cpu_pct"] = tolviCpu;
        state.counters["naive_cpu_pct"] = walkerCpu;
        state.counters["naive/tolvi"] = tolviCpu > 0 ? walkerCpu / tolviCpu : 0;
        state.counters["tolvi_calls/min"] = callsOf(h->app);
        state.counters["naive_reads/min"] = walkerCalls * 60.0 / elapsed;
        state.counters["naive_bus_calls/min"] = callsOf(walker);
        state.counters["tolvi_rss_start_MB"] = rssStart;
        state.counters["tolvi_rss_half_MB"] = rssHalf;
        state.counters["tolvi_rss_end_MB"] = rssEnd;
        state.counters["naive_nodes"] = walked.empty() ? 0.0 : static_cast<double>(walked.back().nodes);
        state.counters["frames"] = static_cast<double>(framesAfter - framesBefore);
        state.counters["load_1min"] = loadAverage();
    }
}
BENCHMARK(IdleWindow)
    ->ArgName("chromium_gedit_terminal")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--naive-walk")
        return naiveWalk(static_cast<pid_t>(std::atoi(argv[2])), std::atof(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
