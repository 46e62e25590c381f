// TolviRecordWindow: records one window of a real application through the accessibility layer
// into the captured-node form of the parser fixtures (Tests/Fixtures/semantic/windows):
//
//   TolviRecordWindow --output <file.json> [--wait <seconds>] -- <program> [<arguments>...]
//
// It starts a private desktop session (Tests/Support/DesktopSession, without the Qt fixture),
// starts the program in it, waits until the program's window is the active one and then `--wait`
// seconds more (3 by default) for it to settle, takes one snapshot of that window the way the
// collector does (the recorder over AtspiAccessibility and AtspiWorkspace, with the semantic
// structure and the application's identity), and writes {"app": <AppIdentity>, "nodes":
// [<CapturedAccessibilityNode>...]} as the runtime's intake would hand it to the parsers. The
// application's identity is the one the workspace gives, with platform "linux". Exit status 0 on
// success, 1 when the program's window never came to the front or the snapshot failed, 2 on bad
// arguments. scripts/record-window builds and runs it.

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/AtspiSecureInput.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Platform/Workspace/DesktopEntries.hpp"
#include "Runtime/CaptureTreeAdapter.hpp"
#include "Support/DesktopSession.hpp"
#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"
#include "semantic/Records/AppIdentity.hpp"
#include "semantic/Records/Platform.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage() {
    std::cerr << "usage: TolviRecordWindow --output <file.json> [--wait <seconds>] -- <program> [<arguments>...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    double wait = 3.0;
    std::vector<std::string> program;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else if (argument == "--wait" && i + 1 < argc) {
            try {
                wait = std::stod(argv[++i]);
            } catch (const std::exception&) {
                return usage();
            }
        } else if (argument == "--") {
            for (++i; i < argc; ++i) program.emplace_back(argv[i]);
        } else {
            return usage();
        }
    }
    if (output.empty() || program.empty() || wait < 0) return usage();

    try {
        Testing::DesktopSession session({.startFixture = false});
        session.exportToThisProcess();
        auto layer = std::make_shared<Platform::AtspiAccessibility>(Platform::AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
        Platform::ManualExecutor executor;
        auto mainThread = std::make_shared<Platform::ExecutorMainThread>(executor.executor());
        auto workspace = std::make_shared<Platform::AtspiWorkspace>(Platform::AtspiWorkspace::Parameters{
            .accessibility = layer,
            .mainThread = mainThread,
            .entries = std::make_shared<Platform::DesktopEntries>(Platform::DesktopEntries::Parameters{
                .dataDirs = {session.dataHome(), "/usr/local/share", "/usr/share"}, .locale = "C"}),
        });
        const auto settle = [&](const std::function<bool()>& done, double seconds) {
            return Testing::DesktopSession::waitUntil(
                [&] {
                    executor.drain();
                    return done();
                },
                seconds, 0.005);
        };

        // The session starts programs by path.
        if (program.front().find('/') == std::string::npos) {
            for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
                const std::string path = std::string(dir) + "/" + program.front();
                if (::access(path.c_str(), X_OK) == 0) {
                    program.front() = path;
                    break;
                }
            }
        }
        const pid_t pid = session.startProgram("program", program);
        // The session runs no window manager: a click into the window gives it the keyboard's focus.
        int clicks = 0;
        if (!settle(
                [&] {
                    if (!layer->application(pid)) return false;
                    const auto front = workspace->frontmostApplication();
                    if (front && front->pid == pid) return true;
                    const auto windows = session.topLevelWindows(pid);
                    if (windows.empty() || ++clicks > 200) return false;
                    const auto largest = std::max_element(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
                        return a.width * a.height < b.width * b.height;
                    });
                    session.click(largest->x + largest->width / 2, largest->y + largest->height / 2);
                    return false;
                },
                60.0)) {
            std::cerr << "TolviRecordWindow: the program's window never came to the front\n"
                      << session.programLog("program") << session.logs();
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));

        auto recorder = ruvuzavoreduvoz::UiRecorder::make({.config = {},
                                                           .accessibility = layer,
                                                           .workspace = workspace,
                                                           .mainThread = mainThread,
                                                           .executor = executor.executor(),
                                                           .secureInput = std::make_shared<Platform::AtspiSecureInput>(layer)});
        ruvuzavoreduvoz::TreeWalkerConfig config;
        config.semanticStructure = true;
        config.captureAppIdentity = true;
        // The whole window, however slow the machine: the collector's largest tier, with time to spare.
        config.maxNodesOverride = 5000;
        config.walkTimeoutOverride = 10.0;
        auto taking = Platform::spawn(executor.executor(), recorder->snapshot(config));
        if (!settle([&] { return taking.isDone(); }, 60.0)) {
            std::cerr << "TolviRecordWindow: the snapshot did not finish\n";
            return 1;
        }
        std::optional<ruvuzavoreduvoz::TreeSnapshot> snapshot;
        auto waiting = Platform::spawn(executor.executor(), [](Platform::Task<ruvuzavoreduvoz::TreeSnapshot> task,
                                                                std::optional<ruvuzavoreduvoz::TreeSnapshot>& into)
                                                                 -> Platform::Awaitable<void> {
            auto value = task.value();
            into.emplace(co_await std::move(value));
        }(taking, snapshot));
        settle([&] { return waiting.isDone(); }, 10.0);
        if (!snapshot) {
            std::cerr << "TolviRecordWindow: the snapshot failed\n";
            return 1;
        }

        const semantic::AppIdentity app{.platform = semantic::Platform::linux,
                                        .appID = snapshot->appID,
                                        .executable = snapshot->executable,
                                        .displayName = snapshot->appName,
                                        .version = snapshot->appVersion,
                                        .browserURL = snapshot->browserURL};
        // One node a line, as the fixtures are kept.
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file << "{\"app\": " << app.toJson().dump() << ",\n\"nodes\": [\n";
        const auto nodes = Runtime::CaptureTreeAdapter::nodes(*snapshot);
        for (std::size_t i = 0; i < nodes.size(); ++i) file << nodes[i].toJson().dump() << (i + 1 < nodes.size() ? ",\n" : "\n");
        file << "]}\n";
        if (!file) {
            std::cerr << "TolviRecordWindow: cannot write " << output << "\n";
            return 1;
        }
        std::cerr << "TolviRecordWindow: " << nodes.size() << " nodes of \"" << snapshot->windowTitle << "\" ("
                  << snapshot->appID << ")" << (snapshot->truncated ? ", cut short," : "") << " written to " << output
                  << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "TolviRecordWindow: " << error.what() << "\n";
        return 1;
    }
}
