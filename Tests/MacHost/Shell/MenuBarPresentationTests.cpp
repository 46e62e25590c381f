#include "MacHost/Shell/MenuBarPresentation.hpp"

#include "Localization/Language.hpp"
#include "Localization/Localized.hpp"
#include "Localization/PreferenceScope.hpp"
#include "Localization/Term.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

Domain::Activity::Task menuBarPresentationTask(std::string id) {
    Domain::Activity::Task result;
    result.id = std::move(id);
    result.title = "Report";
    return result;
}

Domain::Activity::Span span(std::string taskID) {
    Domain::Activity::Span result;
    result.id = "span-" + taskID;
    result.taskID = std::move(taskID);
    return result;
}

Runtime::RuntimeSnapshot snapshot(bool running, double duration) {
    Runtime::RuntimeSnapshot result;
    if (running) {
        result.focus.openedAt = Platform::Instant(1'700'000'000);
        result.focus.suspended = false;
    }
    result.deepWorkDuration = duration;
    return result;
}

TEST(MenuBarPresentationTest, TimeIsHoursAndTwoDigitMinutesFromOneMinuteOn) {
    struct Case {
        double seconds;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {60, "0:01"},
        {3725, "1:02"},
        {3599.99, "0:59"},
        {36'000 + 59 * 60 + 59, "10:59"},
        {59.9, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {9'223'372'036'854'775'808.0, std::nullopt},
        {1e300, std::nullopt},
        // The largest double below 2^63 still converts.
        {9'223'372'036'854'774'784.0, "2562047788015215:13"},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuBarPresentation::time(c.seconds), c.expected) << c.seconds;
}

TEST(MenuBarPresentationTest, TooltipSaysPermissionTaskAndSessionTime) {
    const LanguageScope english(Localization::Language::english);
    struct Case {
        const char* name;
        bool granted;
        Runtime::RuntimeSnapshot snapshot;
        std::string expected;
    };
    auto withCurrent = [](Runtime::RuntimeSnapshot s) {
        s.currentTask = menuBarPresentationTask("a");
        return s;
    };
    auto withSpans = [](Runtime::RuntimeSnapshot s, std::vector<std::string> known, std::string last) {
        std::vector<Domain::Activity::Task> tasks;
        for (auto& id : known) tasks.push_back(menuBarPresentationTask(id));
        s.tasks = std::make_shared<const std::vector<Domain::Activity::Task>>(std::move(tasks));
        s.spans = std::make_shared<const std::vector<Domain::Activity::Span>>(
            std::vector<Domain::Activity::Span>{span("x"), span(std::move(last))});
        return s;
    };
    const std::vector<Case> cases{
        {"permission missing, whatever the task", false, withCurrent(snapshot(true, 30)), "Tolvi, Grant Accessibility permission."},
        {"permission missing, a long session keeps its time", false, withCurrent(snapshot(true, 3725)),
         "Tolvi, Grant Accessibility permission., this Deep Work 1:02 (hours:minutes)"},
        {"under a minute running", true, withCurrent(snapshot(true, 59.9)), "Tolvi, Deep Work"},
        {"a long session", true, withCurrent(snapshot(true, 3725)), "Tolvi, Deep Work, this Deep Work 1:02 (hours:minutes)"},
        {"one minute", true, withCurrent(snapshot(true, 60)), "Tolvi, Deep Work, this Deep Work 0:01 (hours:minutes)"},
        {"not running: no time, recent activity", true, withCurrent(snapshot(false, 3725)), "Tolvi, Recent activity"},
        {"no task and no spans", true, snapshot(false, 0), "Tolvi, "},
        {"no task, a long session", true, snapshot(true, 7200), "Tolvi, , this Deep Work 2:00 (hours:minutes)"},
        {"task of the last span", true, withSpans(snapshot(false, 0), {"b", "y"}, "y"), "Tolvi, Recent activity"},
        {"last span's task missing", true, withSpans(snapshot(true, 0), {"x"}, "gone"), "Tolvi, "},
        {"NaN duration", true, withCurrent(snapshot(true, std::nan(""))), "Tolvi, Deep Work"},
        {"negative duration", true, withCurrent(snapshot(true, -5)), "Tolvi, Deep Work"},
        {"2^63 duration", true, withCurrent(snapshot(true, 9'223'372'036'854'775'808.0)), "Tolvi, Deep Work"},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuBarPresentation::tooltip(c.granted, c.snapshot), c.expected) << c.name;
}

TEST(MenuBarPresentationTest, TooltipIsWrittenInTheInterfaceLanguage) {
    const LanguageScope chinese(Localization::Language::simplifiedChinese);
    const auto language = Localization::Language::simplifiedChinese;
    const std::string product(Localization::Term(Localization::Term::product).name(language));
    const std::string deepWork(Localization::Term(Localization::Term::deepWork).name(language));
    EXPECT_EQ(MenuBarPresentation::tooltip(false, snapshot(false, 0)), product + "，需要授权辅助功能。");
    auto running = snapshot(true, 3725);
    running.currentTask = menuBarPresentationTask("a");
    EXPECT_EQ(MenuBarPresentation::tooltip(true, running),
              product + "，" + deepWork + "，本次" + deepWork + " 1:02（小时:分钟）");
    running.focus.suspended = true;
    EXPECT_EQ(CurrentCard::make(running).title, "最近活动");
}

}  // namespace
}  // namespace MacHost
