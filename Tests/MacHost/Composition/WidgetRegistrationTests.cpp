#include "MacHost/Composition/WidgetRegistration.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Process/ChildProcess.hpp"
#include "Support/BuildPaths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using WidgetRegistration::processes;
using WidgetRegistration::refreshAfterUpdate;

// A process table as the test lays it out; what the step does to it is logged in order.
class ScriptedSystem final : public WidgetRegistration::System {
public:
    std::vector<std::pair<pid_t, std::optional<std::string>>> table;  // pid, link (none: unreadable)
    std::vector<std::string> log;

    std::vector<pid_t> processIdentifiers() override {
        std::vector<pid_t> pids;
        for (const auto& [pid, link] : table) pids.push_back(pid);
        return pids;
    }
    std::optional<std::string> executableLink(pid_t pid) override {
        for (const auto& [listed, link] : table) {
            if (listed == pid) return link;
        }
        return std::nullopt;
    }
    void terminate(pid_t pid) override { log.push_back("SIGTERM " + std::to_string(pid)); }
    void startExtension(const fs::path& program) override { log.push_back("start " + program.string()); }
};

// Defaults that count what is written.
class CountingDefaults final : public Platform::UserDefaults {
public:
    std::optional<Value> value(std::string_view key) const override { return inner.value(key); }
    void set(std::string_view key, Value value) override {
        ++writes;
        inner.set(key, std::move(value));
    }
    void remove(std::string_view key) override { inner.remove(key); }

    Platform::InMemoryDefaults inner;
    int writes = 0;
};

enum class Extension { none, file, link };

TEST(WidgetRegistrationTests, ANewBuildEndsTheHostsOfThisProgramAndStartsItAgain) {
    TemporaryFolder folder;
    const fs::path plugIns = folder.path() / "bin";
    const fs::path installed = folder.path() / "libexec" / "TolviWidgets";
    fs::create_directories(plugIns);
    fs::create_directories(installed.parent_path());
    testing::writeFile(installed, "program");
    const std::string program = (plugIns / "TolviWidgets").string();

    struct Case {
        const char* name;
        std::optional<std::int64_t> stored;
        std::int64_t build;
        Extension extension;
        std::vector<std::string> log;
    };
    const std::string linked = installed.string();
    const Case cases[] = {
        {"first launch: stored only", std::nullopt, 58, Extension::file, {}},
        {"nothing stored but 0", 0, 58, Extension::file, {}},
        {"same build", 58, 58, Extension::file, {}},
        {"a build 0 is stored and counts as a change", 57, 0, Extension::file,
         {"SIGTERM 11", "SIGTERM 13", "start " + program}},
        {"new build without the program", 57, 58, Extension::none, {}},
        {"new build", 57, 58, Extension::file, {"SIGTERM 11", "SIGTERM 13", "start " + program}},
        {"new build, program linked from elsewhere", 57, 58, Extension::link, {"SIGTERM 17", "start " + linked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(plugIns / "TolviWidgets");
        if (c.extension == Extension::file) testing::writeFile(plugIns / "TolviWidgets", "program");
        if (c.extension == Extension::link) fs::create_symlink(installed, plugIns / "TolviWidgets");

        ScriptedSystem system;
        system.table = {
            {0, program},                         // never a process
            {11, program},                        // running the installed program
            {12, "/opt/other/bin/TolviWidgets"},  // another copy of the application: left alone
            {13, program + " (deleted)"},         // started before the update replaced the program
            {14, std::nullopt},                   // unreadable
            {15, program + "x"},
            {16, "bin/TolviWidgets"},
            {17, linked},
            {-1, program},
        };
        CountingDefaults defaults;
        if (c.stored) defaults.inner.set(WidgetRegistration::lastLaunchedBuildKey, *c.stored);

        refreshAfterUpdate(c.build, defaults, plugIns, system);

        EXPECT_EQ(system.log, c.log);
        EXPECT_EQ(defaults.integer("TolviLastLaunchedBuild"), c.build);
        EXPECT_EQ(defaults.writes, 1);
    }
}

TEST(WidgetRegistrationTests, WithoutAPlugInsFolderOnlyTheBuildIsStored) {
    ScriptedSystem system;
    system.table = {{11, "/x/TolviWidgets"}};
    CountingDefaults defaults;
    defaults.inner.set(WidgetRegistration::lastLaunchedBuildKey, std::int64_t{57});
    refreshAfterUpdate(58, defaults, std::nullopt, system);
    EXPECT_TRUE(system.log.empty());
    EXPECT_EQ(defaults.integer("TolviLastLaunchedBuild"), 58);
}

TEST(WidgetRegistrationTests, ProcessesListsThisProcessUnderItsOwnProgram) {
    asio::io_context io;
    WidgetRegistration::LinuxSystem system(io.get_executor());
    const std::vector<pid_t> found = processes(Platform::ownExecutable(), system);
    EXPECT_NE(std::find(found.begin(), found.end(), ::getpid()), found.end());
    EXPECT_TRUE(processes("/nonexistent/TolviWidgets", system).empty());
}

// The system itself, with the processes it was asked to end.
class RecordingSystem final : public WidgetRegistration::System {
public:
    explicit RecordingSystem(WidgetRegistration::System& inner) : inner_(inner) {}
    std::vector<pid_t> processIdentifiers() override { return inner_.processIdentifiers(); }
    std::optional<std::string> executableLink(pid_t pid) override { return inner_.executableLink(pid); }
    void terminate(pid_t pid) override {
        terminated.push_back(pid);
        inner_.terminate(pid);
    }
    void startExtension(const fs::path& program) override { inner_.startExtension(program); }

    std::vector<pid_t> terminated;

private:
    WidgetRegistration::System& inner_;
};

Platform::Awaitable<void> awaitEnd(Platform::ChildProcess& child, std::optional<Platform::Termination>& end) {
    end = co_await child.wait();
}

// A running host started from the plug-ins folder before an update replaced its program is ended
// and a new one started there, without arguments; the new one is reaped once it ends.
TEST(WidgetRegistrationTests, ARealHostIsTerminatedAndTheNewOneStartedAndReaped) {
    TemporaryFolder folder;
    const fs::path program = folder.path() / "TolviWidgets";
    fs::copy_file(BuildPaths::widgetHostStub(), program);
    fs::permissions(program, fs::perms::owner_all);

    asio::io_context io;
    auto old = std::make_unique<Platform::ChildProcess>(io.get_executor(),
                                                        Platform::ChildProcess::Parameters{.executable = program});
    std::optional<Platform::Termination> oldEnd;
    // The update replaces the program: the running host's program now reads "<path> (deleted)".
    fs::remove(program);
    fs::copy_file(BuildPaths::widgetHostStub(), program);
    fs::permissions(program, fs::perms::owner_all);
    auto waiting = awaitEnd(*old, oldEnd);
    asio::co_spawn(io, std::move(waiting), asio::detached);

    WidgetRegistration::LinuxSystem real(io.get_executor());
    RecordingSystem system(real);
    // Should the test stop early, no host of the copied program outlives it.
    struct Cleanup {
        WidgetRegistration::System& system;
        fs::path program;
        ~Cleanup() {
            for (pid_t pid : processes(program, system)) ::kill(pid, SIGKILL);
        }
    } cleanup{system, program};
    Platform::InMemoryDefaults defaults;
    defaults.set(WidgetRegistration::lastLaunchedBuildKey, std::int64_t{57});
    refreshAfterUpdate(58, defaults, folder.path(), system);

    // The old host ends through SIGTERM.
    ASSERT_EQ(system.terminated, std::vector<pid_t>{old->pid()});
    while (!oldEnd) io.run_one();
    EXPECT_EQ(*oldEnd, (Platform::Termination{true, SIGTERM}));

    // The new host runs the same program, without arguments, as a child of this process.
    const std::vector<pid_t> running = processes(program, system);
    ASSERT_EQ(running.size(), 1u);
    const pid_t fresh = running.front();
    EXPECT_NE(fresh, old->pid());
    // The parent of a spawn resumes while the child's exec is still setting up its arguments: an
    // empty command line only means that exec has not finished yet.
    const std::string cmdline = "/proc/" + std::to_string(fresh) + "/cmdline";
    std::string arguments = testing::readFile(cmdline);
    for (int attempt = 0; arguments.empty() && attempt < 1'000'000; ++attempt) {
        std::this_thread::yield();
        arguments = testing::readFile(cmdline);
    }
    EXPECT_EQ(arguments, program.string() + '\0');
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(fresh), &info, WEXITED | WNOHANG), 0);  // a running child
    EXPECT_EQ(info.si_pid, 0);

    // Once it ends it is reaped: the reaping is the last work left, so run() returns after it.
    ASSERT_EQ(::kill(fresh, SIGTERM), 0);
    io.run();
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(fresh), &info, WEXITED | WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace MacHost
