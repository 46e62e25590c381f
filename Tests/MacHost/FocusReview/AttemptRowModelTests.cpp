#include "MacHost/FocusReview/AttemptRowModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace MacHost {
namespace {

using RowModel = AttemptRowModel;
using AttemptRowModelAttempt = RowModel::Attempt;
using Outcome = RowModel::Outcome;
using Weight = AttemptSymbol::Weight;
using Task = Domain::Activity::Task;

// 2026-12-14 09:05:30 UTC.
constexpr Platform::Instant start = Platform::Instant::fromUnix(1797206400 + 9 * 3600 + 5 * 60 + 30);

AttemptRowModelAttempt attemptRowModelAttempt(Outcome outcome, bool running = false, bool departure = false) {
    AttemptRowModelAttempt result;
    result.id = "a1";
    result.startedAt = start;
    result.app = "Code";
    result.title = "Tolvi · parser.cpp";
    result.taskID = "t1";
    result.seconds = 1860;
    result.outcome = outcome;
    result.running = running;
    if (departure) result.departure = AttemptRowModelAttempt::Departure{.app = "Safari", .title = "News", .taskID = "t2", .at = start};
    return result;
}

Task webTask(std::string id, std::string appID, std::string page) {
    Task task;
    task.id = std::move(id);
    task.appID = std::move(appID);
    task.object = Domain::Activity::Object{.page = Domain::Activity::ObservedText{.value = std::move(page)}};
    return task;
}

RowModel row(const AttemptRowModelAttempt& of, std::optional<Task> task = std::nullopt, std::optional<Task> departure = std::nullopt,
          const char* zone = "UTC") {
    return RowModel({.attempt = of, .task = std::move(task), .departure = std::move(departure), .calendar = Platform::Calendar(zone)});
}

TEST(AttemptRowModelTests, TheResultTextAndIconFollowTheOutcomeTheRunAndTheDeparture) {
    LanguageScope chinese(Localization::Language::simplifiedChinese);
    struct Case {
        Outcome outcome;
        bool running;
        bool departure;
        const char* text;
        AttemptGlyph icon;
    };
    const AttemptGlyph leftFor = AttemptSource{.name = "Safari", .size = 14};
    const Case cases[] = {
        // "Deep Work" is a product term: simplified Chinese writes it in Chinese.
        {Outcome::deepWork, false, false, "深度工作", AttemptSymbol{"checkmark", 10, Weight::bold}},
        {Outcome::deepWork, true, false, "进行中", AttemptSymbol{"dot.radiowaves.left.and.right", 10, Weight::bold}},
        {Outcome::pending, false, false, "进行中", AttemptSymbol{"ellipsis", 10, Weight::bold}},
        {Outcome::judging, false, false, "判断中", AttemptSymbol{"magnifyingglass", 10, Weight::semibold}},
        {Outcome::judging, true, false, "进行中", AttemptSymbol{"magnifyingglass", 10, Weight::semibold}},
        {Outcome::interrupted, false, true, "切到 Safari", leftFor},
        // The departure comes before the run.
        {Outcome::interrupted, true, true, "切到 Safari", leftFor},
        {Outcome::interrupted, false, false, "被打断", AttemptSource{.size = 14}},
        {Outcome::interrupted, true, false, "进行中", AttemptSource{.size = 14}},
        {Outcome::short_, false, false, "未满 30 分", AttemptSymbol{"hourglass", 10, Weight::semibold}},
        {Outcome::shallow, false, false, "浅层任务", AttemptSymbol{"eye.slash", 10, Weight::semibold}},
        {Outcome::away, false, false, "离开电脑", AttemptSymbol{"figure.walk", 11, Weight::semibold}},
        {Outcome::unconfirmed, false, false, "未能确认", AttemptSymbol{"eye.slash", 10, Weight::semibold}},
        // A departure of an attempt that was not interrupted names no application.
        {Outcome::away, false, true, "离开电脑", AttemptSymbol{"figure.walk", 11, Weight::semibold}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.outcome) << " running " << c.running << " departure "
                                        << c.departure);
        const RowModel model = row(attemptRowModelAttempt(c.outcome, c.running, c.departure));
        EXPECT_EQ(model.resultText, c.text);
        EXPECT_EQ(model.resultIcon, c.icon);
        EXPECT_EQ(model.outcome, c.outcome);
    }
}

TEST(AttemptRowModelTests, TheDeparturesIconShowsItsTaskAndSite) {
    LanguageScope chinese(Localization::Language::simplifiedChinese);
    const RowModel model = row(attemptRowModelAttempt(Outcome::interrupted, false, true), std::nullopt,
                            webTask("t2", "org.mozilla.firefox", "https://www.Example.org/news"));
    EXPECT_EQ(model.resultIcon, (AttemptGlyph{AttemptSource{
                                    .appID = "org.mozilla.firefox", .name = "Safari", .site = "www.example.org", .size = 14}}));
}

TEST(AttemptRowModelTests, TheRowShowsTheStartTimeTaskLengthAndItsAccessibleTexts) {
    LanguageScope chinese(Localization::Language::simplifiedChinese);
    const RowModel model = row(attemptRowModelAttempt(Outcome::deepWork), webTask("t1", "com.microsoft.VSCode", "https://github.com/a/b"));
    EXPECT_EQ(model.startTime, "09:05");
    EXPECT_EQ(model.title, "Tolvi · parser.cpp");
    EXPECT_EQ(model.minutes, "31′");
    EXPECT_EQ(model.taskIcon,
              (AttemptSource{.appID = "com.microsoft.VSCode", .name = "Code", .site = "github.com", .size = 16}));
    EXPECT_EQ(model.toolTip, "Tolvi · parser.cpp");
    EXPECT_EQ(model.accessibilityLabel, "09:05 · Tolvi · parser.cpp");
    EXPECT_EQ(model.accessibilityValue, "31′ · 深度工作");

    // Without its task the icon goes by the attempt's application alone.
    EXPECT_EQ(row(attemptRowModelAttempt(Outcome::deepWork)).taskIcon, (AttemptSource{.name = "Code", .size = 16}));
}

TEST(AttemptRowModelTests, TimesUseTheCalendarsZoneInEveryLanguage) {
    struct Case {
        const char* zone;
        Localization::Language language;
        const char* time;
    };
    for (const Case c : {Case{"UTC", Localization::Language::english, "09:05"},
                         Case{"Asia/Shanghai", Localization::Language::simplifiedChinese, "17:05"},
                         Case{"America/New_York", Localization::Language::english, "04:05"}}) {
        SCOPED_TRACE(c.zone);
        LanguageScope scope(c.language);
        EXPECT_EQ(row(attemptRowModelAttempt(Outcome::short_), std::nullopt, std::nullopt, c.zone).startTime, c.time);
    }
}

TEST(AttemptRowModelTests, EnglishTextsAndAnEmptyAttempt) {
    LanguageScope english(Localization::Language::english);
    EXPECT_EQ(row(attemptRowModelAttempt(Outcome::interrupted, false, true)).resultText, "Switched to Safari");
    EXPECT_EQ(row(attemptRowModelAttempt(Outcome::pending)).resultText, "In progress");
    EXPECT_EQ(row(attemptRowModelAttempt(Outcome::deepWork)).resultText, "Deep Work");
    AttemptRowModelAttempt empty = attemptRowModelAttempt(Outcome::short_);
    empty.seconds = 0;
    const RowModel model = row(empty);
    EXPECT_EQ(model.minutes, "0′");
    EXPECT_TRUE(model.accessibilityValue.starts_with("0′ · ")) << model.accessibilityValue;
}

}  // namespace
}  // namespace MacHost
