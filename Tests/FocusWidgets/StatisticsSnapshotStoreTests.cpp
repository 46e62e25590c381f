#include "FocusWidgets/StatisticsSnapshotStore.hpp"

#include "FocusWidgets/WidgetTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

using namespace FocusWidgets;
using namespace FocusWidgets::Testing;
using Cause = SnapshotIssue::Cause;
using Localization::Language;
using Platform::Calendar;

namespace Store = FocusWidgets::StatisticsSnapshotStore;

namespace {

const Calendar statisticsSnapshotStoreBerlin("Europe/Berlin");
const Instant noon = iso("2026-06-10T12:00:00+02:00");

StatisticsSnapshot full() {
    StatisticsSnapshot snapshot = StatisticsSnapshot::withSpans(
        {.works = {Domain::DeepWork({.id = "w", .range = {noon - 1800, noon - 600}})},
         .at = noon + 0.123456789,
         .language = Language::brazilianPortuguese,
         .spans = std::vector{Domain::Activity::Span{.id = "a", .taskID = "t", .range = {noon - 7200, noon - 7000}}},
         .running = true,
         .charts = ChartSnapshot::empty(noon, statisticsSnapshotStoreBerlin)});
    snapshot.charts->allocation.push_back({.title = "Plan", .source = "Editor", .appOnly = false,
                                           .foregroundSeconds = 100.0 / 3, .deepWorkSeconds = 0.1, .others = 0});
    snapshot.charts->reasons.confirmedSeconds = 1.0 / 7;
    snapshot.notice = "Conceda a permissão";
    return snapshot;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void put(const std::filesystem::path& file, std::string_view text) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
}

// The charts of a valid file, as JSON text.
std::string validCharts() { return Platform::Json::dump(ChartSnapshot::empty(noon, statisticsSnapshotStoreBerlin).toJson()); }

// Sets the process's file creation mask for the life of the value.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// Sets or clears an environment variable for the life of the value.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace

TEST(StatisticsSnapshotStore, LoadReducesEveryFileToASnapshotOrAnIssue) {
    struct Row {
        const char* name;
        std::optional<std::string> file;  // none: no file
        std::optional<SnapshotIssue> issue;
    };
    const std::string charts = validCharts();
    std::string threeBins = charts;
    threeBins.replace(threeBins.find(R"("bins":[0,0,0,0])"), 16, R"("bins":[0,0,0])");
    const Row rows[] = {
        {"only updatedAt", R"({"updatedAt":1.5})", std::nullopt},
        {"valid charts, unknown keys", R"({"updatedAt":1.5,"charts":)" + charts + R"(,"future":{"x":1}})", std::nullopt},
        {"null optionals", R"({"updatedAt":1.5,"language":null,"glass":null,"charts":null,"notice":null})", std::nullopt},
        {"no updatedAt", R"({"language":"en"})", SnapshotIssue::invalid(Cause::missingField)},
        {"updatedAt null", R"({"updatedAt":null})", SnapshotIssue::invalid(Cause::missingValue)},
        {"updatedAt text", R"({"updatedAt":"x"})", SnapshotIssue::invalid(Cause::typeMismatch)},
        {"unknown language", R"({"updatedAt":1,"language":"xx"})", SnapshotIssue::invalid(Cause::corrupted)},
        {"empty file", "", SnapshotIssue::invalid(Cause::corrupted)},
        {"truncated", R"({"updatedAt":1,"lang)", SnapshotIssue::invalid(Cause::corrupted)},
        {"not an object", R"([1])", SnapshotIssue::invalid(Cause::typeMismatch)},
        {"three visit bins", R"({"updatedAt":1,"charts":)" + threeBins + "}", SnapshotIssue::invalid(Cause::corrupted)},
        {"a fractional count", R"({"updatedAt":1,"charts":)" +
                                   std::string(charts).replace(charts.find(R"("activityCount":0)"), 17, R"("activityCount":0.5)") +
                                   "}",
         SnapshotIssue::invalid(Cause::typeMismatch)},
        {"glass without capacity", R"({"updatedAt":1,"glass":{"day":0,"updatedAt":1,"debt":0,"peak":0}})",
         SnapshotIssue::invalid(Cause::missingField)},
        {"no file", std::nullopt, SnapshotIssue::missing()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        if (row.file) put(directory / std::string(Store::fileName), *row.file);
        auto loaded = Store::load(directory.path());
        if (row.issue) {
            ASSERT_TRUE(std::holds_alternative<SnapshotIssue>(loaded));
            EXPECT_EQ(std::get<SnapshotIssue>(loaded), *row.issue) << std::get<SnapshotIssue>(loaded).text();
        } else {
            ASSERT_TRUE(std::holds_alternative<StatisticsSnapshot>(loaded)) << std::get<SnapshotIssue>(loaded).text();
            EXPECT_EQ(std::get<StatisticsSnapshot>(loaded).updatedAt, Instant(1.5));
            EXPECT_FALSE(std::get<StatisticsSnapshot>(loaded).language);
        }
    }
}

TEST(StatisticsSnapshotStore, IssuesOfTheFolderAndTheirMessages) {
    TemporaryDirectory directory;
    EXPECT_EQ(std::get<SnapshotIssue>(Store::load(std::nullopt)), SnapshotIssue::unavailable());
    EXPECT_EQ(std::get<SnapshotIssue>(Store::load(directory / "not-made")), SnapshotIssue::missing());
    put(directory / "plain", "x");
    EXPECT_EQ(std::get<SnapshotIssue>(Store::load(directory / "plain")), SnapshotIssue::missing());
    std::filesystem::create_directory(directory / std::string(Store::fileName));
    const SnapshotIssue folder = std::get<SnapshotIssue>(Store::load(directory.path()));
    EXPECT_EQ(folder, SnapshotIssue::unreadable(Platform::posixErrorDomain, EISDIR, {}));

    struct Row {
        SnapshotIssue issue;
        const char* chinese;
        const char* english;
    };
    const Row rows[] = {
        {SnapshotIssue::invalid(Cause::corrupted), "小组件数据无法解析：数据损坏或格式无效。请打开托维重新同步",
         "Widget data could not be parsed: Data is corrupted or has an invalid format. Open Tolvi to sync again"},
        {SnapshotIssue::invalid(Cause::typeMismatch), "小组件数据无法解析：数据类型不匹配。请打开托维重新同步",
         "Widget data could not be parsed: Data type mismatch. Open Tolvi to sync again"},
        {SnapshotIssue::invalid(Cause::missingField), "小组件数据无法解析：数据缺少必需字段。请打开托维重新同步",
         "Widget data could not be parsed: A required data field is missing. Open Tolvi to sync again"},
        {SnapshotIssue::invalid(Cause::missingValue), "小组件数据无法解析：数据缺少必需值。请打开托维重新同步",
         "Widget data could not be parsed: A required data value is missing. Open Tolvi to sync again"},
        {folder, "小组件数据读取失败（NSPOSIXErrorDomain 21）", "Widget data could not be read (NSPOSIXErrorDomain 21)"},
        {SnapshotIssue::unreadable("Outer", 3, {Domain::ErrorIdentity("Inner", 4), Domain::ErrorIdentity("Root", 5)}),
         "小组件数据读取失败（Outer 3 → Inner 4 → Root 5）", "Widget data could not be read (Outer 3 → Inner 4 → Root 5)"},
        {SnapshotIssue::missing(), "尚无可读取的统计记录", "No readable statistics yet"},
        {SnapshotIssue::unavailable(), "小组件共享目录不可用", "The shared widget directory is unavailable"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.english);
        {
            ScopedLanguage chinese(Language::simplifiedChinese);
            EXPECT_EQ(row.issue.text(), row.chinese);
        }
        ScopedLanguage english(Language::english);
        EXPECT_EQ(row.issue.text(), row.english);
        EXPECT_STREQ(row.issue.what(), row.english);
    }
}

TEST(StatisticsSnapshotStore, ClassifyKeepsIssuesAndTheChainOfOtherFailures) {
    EXPECT_EQ(SnapshotIssue::classify(std::make_exception_ptr(SnapshotIssue::invalid(Cause::missingValue))),
              SnapshotIssue::invalid(Cause::missingValue));
    EXPECT_EQ(SnapshotIssue::classify(std::make_exception_ptr(Platform::SystemError(ENOENT, "open"))), SnapshotIssue::missing());
    EXPECT_EQ(SnapshotIssue::classify(std::make_exception_ptr(Platform::SystemError(ENOTDIR, "open"))), SnapshotIssue::missing());
    EXPECT_EQ(SnapshotIssue::classify(std::make_exception_ptr(Platform::SystemError(EACCES, "open"))),
              SnapshotIssue::unreadable(Platform::posixErrorDomain, EACCES, {}));
    auto inner = std::make_shared<Platform::PlatformError>("Inner", 4);
    const Platform::PlatformError outer({.domain = "Outer", .code = 3, .message = "", .underlying = inner, .underlyingList = {}});
    EXPECT_EQ(SnapshotIssue::classify(std::make_exception_ptr(outer)),
              SnapshotIssue::unreadable("Outer", 3, {Domain::ErrorIdentity("Inner", 4)}));
    EXPECT_EQ(SnapshotIssue::classify(std::make_exception_ptr(std::runtime_error("odd"))).kind(), SnapshotIssue::Kind::unreadable);
    // As an error value: its case is its code.
    EXPECT_EQ(SnapshotIssue::missing().domain(), "FocusWidgets.SnapshotIssue");
    EXPECT_EQ(SnapshotIssue::missing().code(), 2);
    EXPECT_NE(SnapshotIssue::invalid(Cause::corrupted), SnapshotIssue::invalid(Cause::missingField));
    EXPECT_NE(SnapshotIssue::unreadable("A", 1, {}), SnapshotIssue::unreadable("A", 2, {}));
}

TEST(StatisticsSnapshotStore, WritesIntoNewPrivateFoldersAndReadsBackEqual) {
    ScopedUmask umask(022);
    TemporaryDirectory root;
    const std::filesystem::path directory = root / "a" / "b";
    const StatisticsSnapshot snapshot = full();
    Store::write(snapshot, directory);

    EXPECT_EQ(mode(root / "a"), 0700u);
    EXPECT_EQ(mode(directory), 0700u);
    EXPECT_EQ(mode(directory / std::string(Store::fileName)), 0600u);
    EXPECT_EQ(names(directory), std::vector<std::string>{std::string(Store::fileName)});
    EXPECT_EQ(contents(directory / std::string(Store::fileName)), Platform::Json::dump(snapshot.toJson()));
    EXPECT_EQ(Store::read(directory), snapshot);
    EXPECT_EQ(std::get<StatisticsSnapshot>(Store::load(directory)), snapshot);

    // A later write replaces the file whole; a folder that exists keeps its mode.
    std::filesystem::permissions(directory, std::filesystem::perms(0755));
    const StatisticsSnapshot small = StatisticsSnapshot::withSpans({.works = {}, .at = noon, .language = std::nullopt,
                                                                    .spans = std::nullopt, .running = false,
                                                                    .charts = std::nullopt});
    Store::write(small, directory);
    EXPECT_EQ(contents(directory / std::string(Store::fileName)), Platform::Json::dump(small.toJson()));
    EXPECT_EQ(Store::read(directory), small);
    EXPECT_EQ(mode(directory), 0755u);
    EXPECT_EQ(mode(directory / std::string(Store::fileName)), 0600u);
}

TEST(StatisticsSnapshotStore, FailedWritesLeaveThePreviousFileWhole) {
    TemporaryDirectory directory;
    const StatisticsSnapshot previous = full();
    Store::write(previous, directory.path());
    const std::string before = contents(directory / std::string(Store::fileName));

    StatisticsSnapshot broken = full();
    broken.glass->debt = std::nan("");
    EXPECT_THROW(Store::write(broken, directory.path()), Platform::EncodingError);
    broken = full();
    broken.charts->allocation[0].foregroundSeconds = INFINITY;
    EXPECT_THROW(Store::write(broken, directory.path()), Platform::EncodingError);
    // Nothing is touched, not even a missing folder.
    EXPECT_THROW(Store::write(broken, directory / "new"), Platform::EncodingError);
    EXPECT_FALSE(std::filesystem::exists(directory / "new"));
    EXPECT_EQ(contents(directory / std::string(Store::fileName)), before);
    EXPECT_EQ(names(directory.path()), std::vector<std::string>{std::string(Store::fileName)});

    // A folder where the file belongs: the write fails and leaves no temporary file.
    TemporaryDirectory occupied;
    std::filesystem::create_directory(occupied / std::string(Store::fileName));
    try {
        Store::write(previous, occupied.path());
        ADD_FAILURE() << "written";
    } catch (const Platform::SystemError& error) {
        EXPECT_EQ(error.errnoValue(), EISDIR);
    }
    EXPECT_EQ(names(occupied.path()), std::vector<std::string>{std::string(Store::fileName)});
    EXPECT_TRUE(std::filesystem::is_empty(occupied / std::string(Store::fileName)));

    // A file where a folder belongs.
    put(directory / "file", "x");
    EXPECT_THROW(Store::write(previous, directory / "file" / "inner"), Platform::SystemError);
    EXPECT_EQ(contents(directory / "file"), "x");
}

TEST(StatisticsSnapshotStore, TheSharedFolderIsNamedByTheBundle) {
    TemporaryDirectory home;
    const std::filesystem::path data = home / "data";
    struct Row {
        const char* name;
        const char* info;  // the bundle's JSON
        const char* dataHome;
        std::optional<std::filesystem::path> directory;
    };
    const Row rows[] = {
        {"the group named", R"({"TolviWidgetGroup":"K4R7T2W8N3.app.tolvi.mac.widgets"})", data.c_str(), data / "tolvi"},
        {"the value is never part of the path", R"({"TolviWidgetGroup":"../../etc"})", data.c_str(), data / "tolvi"},
        {"a relative data folder is ignored", R"({"TolviWidgetGroup":"group"})", "relative/data",
         home / ".local" / "share" / "tolvi"},
        {"no data folder set", R"({"TolviWidgetGroup":"group"})", nullptr, home / ".local" / "share" / "tolvi"},
        {"an empty text", R"({"TolviWidgetGroup":""})", data.c_str(), std::nullopt},
        {"not a text", R"({"TolviWidgetGroup":true})", data.c_str(), std::nullopt},
        {"no key", R"({"Other":"x"})", data.c_str(), std::nullopt},
    };
    ScopedVariable homeVariable("HOME", home.path().c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedVariable dataHome("XDG_DATA_HOME", row.dataHome);
        EXPECT_EQ(Store::directory(Platform::BundleInfo::fromJson(Platform::Json::parse(row.info))), row.directory);
    }
}
