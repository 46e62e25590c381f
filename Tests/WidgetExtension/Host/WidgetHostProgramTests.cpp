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
#include "Support/SpawnedProgram.hpp"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace WidgetExtension::Host {
namespace {

using FocusWidgets::Testing::TemporaryDirectory;
using ::testing::HasSubstr;

// A started TolviWidgets with `arguments`, or `program` when given.
::Testing::SpawnedProgram hostProcess(const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& environment,
                                    const std::string& program = BuildPaths::widgetsProgram()) {
    return ::Testing::SpawnedProgram({.program = program, .arguments = arguments, .environment = environment});
}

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
        ::Testing::SpawnedProgram host = hostProcess(arguments, folders.environment());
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
    ::Testing::SpawnedProgram host = hostProcess({}, folders.environment());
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
    ::Testing::SpawnedProgram host = hostProcess({"--widget", "app.tolvi.glass:medium", "--widget", "app.tolvi.visits:large@40,40"}, environment);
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

    ::Testing::SpawnedProgram on = hostProcess({"--autostart", "on"}, folders.environment(), program.string());
    ASSERT_EQ(on.finish(), 0) << on.error();
    ASSERT_TRUE(std::filesystem::exists(entry));
    const auto keys = Platform::DesktopEntry::mainGroup(fileText(entry));
    ASSERT_TRUE(keys.count("Exec"));
    const auto exec = Platform::DesktopEntry::splitExec(keys.at("Exec"));
    ASSERT_TRUE(exec);
    EXPECT_EQ(*exec, std::vector<std::string>{program.string()});
    EXPECT_EQ(keys.at("Type"), "Application");

    // What a launcher reads from the entry starts this program: with no widget it lists them.
    ::Testing::SpawnedProgram started = hostProcess(std::vector<std::string>(exec->begin() + 1, exec->end()), folders.environment(), exec->front());
    EXPECT_EQ(started.finish(), 0) << started.error();
    EXPECT_THAT(started.output(), HasSubstr("app.tolvi.glass (medium): "));

    ::Testing::SpawnedProgram off = hostProcess({"--autostart", "off"}, folders.environment(), program.string());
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
        ::Testing::SpawnedProgram host = hostProcess(c.arguments, folders.environment());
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
