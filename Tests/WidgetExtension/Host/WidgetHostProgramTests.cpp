// The real TolviWidgets program, started with temporary configuration and data folders on Qt's
// offscreen platform, and ended by its process id.

#include "FocusWidgets/ChartSnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "FocusWidgets/WidgetTestSupport.hpp"
#include "Platform/Desktop/DesktopEntry.hpp"
#include "Platform/Foundation/IsoTime.hpp"
#include "WidgetExtension/WidgetDescriptor.hpp"
#include "Support/BuildPaths.hpp"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace WidgetExtension::Host {
namespace {

using FocusWidgets::Testing::TemporaryDirectory;
using ::testing::HasSubstr;

// How long the host may take to answer, at most; the tests go on as soon as it does.
constexpr std::chrono::seconds patience(60);

// A started TolviWidgets with its standard output and error on pipes.
class HostProcess {
public:
    // TolviWidgets with `arguments`, or `program` when given.
    HostProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                const std::string& program = BuildPaths::widgetsProgram()) {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('='));
            if (!environment.count(name)) variables.push_back(variable);
        }
        for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());

        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> args, envs;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : variables) envs.push_back(e.data());
        envs.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envs.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
    }

    ~HostProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Reads both pipes until the process closes them and gives its exit status (-1 for a signal).
    int finish() {
        while (readSome(std::chrono::steady_clock::now() + patience)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Reads until standard error holds `count` lines containing all `texts`; false when the time is up
    // or the process ended first.
    bool waitForLines(const std::vector<std::string>& texts, int count) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (linesWith(texts) < count)
            if (!readSome(deadline)) return false;
        return true;
    }

    // The lines of standard error that contain every one of `texts`.
    int linesWith(const std::vector<std::string>& texts) const {
        int count = 0;
        std::istringstream lines(error_);
        for (std::string line; std::getline(lines, line);)
            if (std::all_of(texts.begin(), texts.end(),
                            [&](const std::string& text) { return line.find(text) != std::string::npos; }))
                ++count;
        return count;
    }

    // Ends the process by its id.
    int terminate() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    const std::string& output() const { return output_; }
    const std::string& error() const { return error_; }

private:
    // Waits for data on either pipe until `deadline`; false at the deadline or when both are closed.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (outClosed_ && errClosed_)) return false;
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        for (int index = 0; index < 2; ++index) {
            if (!(fds[index].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t count = ::read(fds[index].fd, buffer, sizeof buffer);
            if (count <= 0) {
                (index == 0 ? outClosed_ : errClosed_) = true;
                fds[index].fd = -1;
                if (index == 0) ::close(std::exchange(out_, -1));
                else ::close(std::exchange(err_, -1));
                continue;
            }
            (index == 0 ? output_ : error_).append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool outClosed_ = false, errClosed_ = false;
    std::string output_, error_;
};

// Temporary XDG folders for one program run.
struct Folders {
    TemporaryDirectory config, data, runtime;

    std::map<std::string, std::string> environment() const {
        return {{"XDG_CONFIG_HOME", config.path().string()},
                {"XDG_DATA_HOME", data.path().string()},
                {"XDG_RUNTIME_DIR", runtime.path().string()},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }
    std::filesystem::path snapshotFolder() const { return data / "tolvi"; }
    std::filesystem::path settings() const { return config / "tolvi/widgets.json"; }

    void writeSettings(const std::string& text) const {
        std::filesystem::create_directories(settings().parent_path());
        std::ofstream(settings()) << text;
    }
};

// A snapshot of today, its charts as of `secondsAgo` before now.
FocusWidgets::StatisticsSnapshot snapshotNow(double secondsAgo = 0) {
    const Platform::Calendar calendar = Platform::Calendar::current();
    const Platform::Instant now = Platform::Instant::now();
    FocusWidgets::StatisticsSnapshot snapshot;
    snapshot.updatedAt = now;
    snapshot.language = Localization::Language::english;
    snapshot.charts = FocusWidgets::ChartSnapshot::empty(now, calendar);
    snapshot.charts->asOf = std::max(snapshot.charts->day.start, now - secondsAgo);
    snapshot.glass = FocusWidgets::Artwork::fromActivities({}, {}, now, calendar, false);
    return snapshot;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(WidgetHostProgramTests, RenderWritesAPngPerWidgetOfItsFamilysSize) {
    Folders folders;
    FocusWidgets::StatisticsSnapshotStore::write(snapshotNow(), folders.snapshotFolder());
    folders.writeSettings(R"([{"kind": "app.tolvi.reasons", "family": "large"}])");
    const TemporaryDirectory out;
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, QSize>> files;
    };
    const std::vector<Case> cases{
        {{"--widget", "app.tolvi.glass:medium", "--widget", "app.tolvi.timeline:large", "--widget",
          "app.tolvi.visits:medium@5,5"},
         {{"app.tolvi.glass-medium.png", QSize(344, 160)},
          {"app.tolvi.timeline-large.png", QSize(344, 368)},
          {"app.tolvi.visits-medium.png", QSize(344, 160)}}},
        // Without --widget the settings file names the widgets.
        {{}, {{"app.tolvi.reasons-large.png", QSize(344, 368)}}},
    };
    for (const Case& c : cases) {
        const std::filesystem::path folder = out / std::to_string(&c - cases.data());
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--render", folder.string()});
        HostProcess host(arguments, folders.environment());
        ASSERT_EQ(host.finish(), 0) << host.error();
        std::vector<std::string> expected;
        for (const auto& [name, size] : c.files) {
            expected.push_back(name);
            const QImage image(QString::fromStdString((folder / name).string()));
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size(), size) << name;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FocusWidgets::Testing::names(folder), expected);
    }
}

TEST(WidgetHostProgramTests, NoWidgetListsTheFive) {
    Folders folders;
    HostProcess host({}, folders.environment());
    ASSERT_EQ(host.finish(), 0) << host.error();
    for (const char* line : {"app.tolvi.glass (medium): ", "app.tolvi.timeline (medium, large): ",
                             "app.tolvi.allocation (large): ", "app.tolvi.visits (medium, large): ",
                             "app.tolvi.reasons (large): "})
        EXPECT_THAT(host.output(), HasSubstr(line));
    EXPECT_THAT(host.output(), HasSubstr(folders.settings().string()));
}

TEST(WidgetHostProgramTests, ARunningHostAsksAgainWhenASnapshotIsWritten) {
    Folders folders;
    std::map<std::string, std::string> environment = folders.environment();
    const std::filesystem::path data = folders.data / "share";
    environment["XDG_DATA_HOME"] = data.string();
    HostProcess host({"--widget", "app.tolvi.glass:medium", "--widget", "app.tolvi.visits:large@40,40"}, environment);
    const std::string glass = "timeline app.tolvi.glass medium: ";
    const std::string visits = "timeline app.tolvi.visits large: ";
    ASSERT_TRUE(host.waitForLines({glass}, 1) && host.waitForLines({visits}, 1)) << host.error();

    // Neither the snapshot folder nor the data folder exists yet: the host watches the nearest folder
    // above them. Then the folder
    // itself: every write replaces the file, which ends any watch on the file. Each write carries
    // its own instant, which the host's next request reads back.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const FocusWidgets::StatisticsSnapshot snapshot = snapshotNow(round);
        FocusWidgets::StatisticsSnapshotStore::write(snapshot, data / "tolvi");
        const std::string asOf = " charts as of " + Platform::IsoTime::format(snapshot.charts->asOf) + ",";
        EXPECT_TRUE(host.waitForLines({glass, asOf}, 1)) << host.error();
        EXPECT_TRUE(host.waitForLines({visits, asOf}, 1)) << host.error();
    }
    const int status = host.terminate();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST(WidgetHostProgramTests, AutostartOnThenOff) {
    Folders folders;
    // The program under a path with a space, a quote and a percent sign, which its entry must keep.
    const std::filesystem::path folder =
        std::filesystem::path(BuildPaths::widgetsProgram()).parent_path() / "WidgetHostRuns" / "a \"b\" 100%";
    std::filesystem::remove_all(folder.parent_path());
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "TolviWidgets";
    std::error_code linked;
    std::filesystem::create_hard_link(BuildPaths::widgetsProgram(), program, linked);
    if (linked) std::filesystem::copy_file(BuildPaths::widgetsProgram(), program);
    const std::filesystem::path entry = folders.config / "autostart/tolvi-widgets.desktop";

    HostProcess on({"--autostart", "on"}, folders.environment(), program.string());
    ASSERT_EQ(on.finish(), 0) << on.error();
    ASSERT_TRUE(std::filesystem::exists(entry));
    const auto keys = Platform::DesktopEntry::mainGroup(fileText(entry));
    ASSERT_TRUE(keys.count("Exec"));
    const auto exec = Platform::DesktopEntry::splitExec(keys.at("Exec"));
    ASSERT_TRUE(exec);
    EXPECT_EQ(*exec, std::vector<std::string>{program.string()});
    EXPECT_EQ(keys.at("Type"), "Application");

    // What a launcher reads from the entry starts this program: with no widget it lists them.
    HostProcess started(std::vector<std::string>(exec->begin() + 1, exec->end()), folders.environment(), exec->front());
    EXPECT_EQ(started.finish(), 0) << started.error();
    EXPECT_THAT(started.output(), HasSubstr("app.tolvi.glass (medium): "));

    HostProcess off({"--autostart", "off"}, folders.environment(), program.string());
    ASSERT_EQ(off.finish(), 0) << off.error();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(std::filesystem::is_directory(entry.parent_path()));
    std::filesystem::remove_all(folder.parent_path());
}

TEST(WidgetHostProgramTests, BadConfigurationExitsTwoAndLeavesTheSettings) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> settings;
        const char* says;
    };
    const std::vector<Case> cases{
        {"unknown kind", {"--widget", "app.tolvi.dial:medium"}, std::nullopt,
         "--widget \"app.tolvi.dial:medium\": unknown widget kind"},
        {"a family the widget lacks", {"--widget", "app.tolvi.allocation:medium"}, std::nullopt,
         "--widget \"app.tolvi.allocation:medium\": the widget app.tolvi.allocation has no medium family"},
        {"malformed JSON", {}, R"([{"kind": "app.tolvi.glass", "family": "medium"})", "widgets.json: not valid JSON"},
        {"unknown kind in the file", {}, R"([{"kind": "app.tolvi.glass", "family": "medium"}, {"kind": "x", "family": "large"}])",
         "widgets.json entry 2: unknown widget kind \"x\""},
        {"a family the widget lacks in the file", {}, R"([{"kind": "app.tolvi.glass", "family": "large"}])",
         "widgets.json entry 1: the widget app.tolvi.glass has no large family"},
        {"bad configuration before a render", {"--render", "out"}, R"({"kind": "app.tolvi.glass"})",
         "widgets.json: expected an array"},
        {"unknown option", {"--size", "large"}, std::nullopt, "--size: unknown option"},
        {"nothing to render", {"--render", "out"}, "[]", "--render: no widget is configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        if (c.settings) folders.writeSettings(*c.settings);
        HostProcess host(c.arguments, folders.environment());
        EXPECT_EQ(host.finish(), 2);
        EXPECT_THAT(host.error(), HasSubstr(c.says));
        if (c.settings) {
            EXPECT_EQ(fileText(folders.settings()), *c.settings);
            EXPECT_EQ(FocusWidgets::Testing::names(folders.config / "tolvi"), std::vector<std::string>{"widgets.json"});
        }
    }
}

}  // namespace
}  // namespace WidgetExtension::Host
