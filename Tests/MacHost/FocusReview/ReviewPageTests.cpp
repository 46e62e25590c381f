// The review page over an activity log model whose kept analyses the tests set directly (as the
// model does after its reads) and whose reads go to a store that records them and fails: what the
// page shows for each state, that it updates its sections in place, and what it asks of the model
// when it comes on screen, leaves it, or is asked to retry.
#include "MacHost/FocusReview/ReviewPage.hpp"

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "Localization/PreferenceScope.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/AttemptFlow.hpp"
#include "MacHost/FocusReview/AttemptRow.hpp"
#include "MacHost/FocusReview/AttemptTimeline.hpp"
#include "MacHost/FocusReview/SourceTable.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Support/WidgetRender.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QEvent>
#include <QScrollBar>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {
namespace {

// The widgets of type T under `root` (the views have no meta-object of their own, so Qt's
// findChildren cannot tell them apart).
template <class T>
std::vector<T*> widgetsOf(const QWidget& root) {
    std::vector<T*> found;
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
    return found;
}

using Domain::FocusAnalysis;
using Domain::TimeRange;
using Outcome = FocusAnalysis::Attempt::Outcome;
using Platform::Instant;

constexpr double reviewPageHour = 3600;

// A store whose every read of a day fails, after noting the day.
class FailingReader final : public Domain::FocusAnalysisReading {
public:
    Platform::Awaitable<FocusAnalysis::Source> analysisSource(TimeRange day, Instant) override {
        reads.push_back(day);
        throw std::runtime_error("disk I/O error");
        co_return FocusAnalysis::Source{};
    }
    Platform::Awaitable<FocusAnalysis::Version> analysisVersion() override { co_return FocusAnalysis::Version{}; }
    Platform::Awaitable<FocusAnalysis::Updates> analysisUpdates() override {
        co_return FocusAnalysis::Updates{.version = {}, .changes = {}};
    }

    std::vector<TimeRange> reads;
};

FocusAnalysis::Result reviewPageDayWith(const TimeRange& day, const std::vector<std::pair<Outcome, double>>& attempts) {
    FocusAnalysis::Result result;
    result.day = day;
    result.asOf = day.start + 14 * reviewPageHour;
    int index = 0;
    for (const auto& [outcome, minutes] : attempts) {
        FocusAnalysis::Attempt attempt;
        attempt.id = "a" + std::to_string(index);
        attempt.startedAt = day.start + (8 + index * 0.75) * reviewPageHour;
        attempt.seconds = minutes * 60;
        attempt.outcome = outcome;
        attempt.app = "Code";
        attempt.title = "Notes";
        if (outcome == Outcome::interrupted) {
            attempt.departure = FocusAnalysis::Attempt::Departure{
                .app = index % 2 ? "Mail" : "Chat", .title = "", .taskID = std::nullopt, .at = attempt.startedAt + 600.0};
        }
        result.attempts.push_back(std::move(attempt));
        ++index;
    }
    return result;
}

class ReviewPageTest : public ::testing::Test {
protected:
    ReviewPageTest() {
        log = ActivityLogModel::make(main.executor(), clock, calendar);
        log->connect(reader, [] { return true; });
    }
    ~ReviewPageTest() override {
        log.reset();
        main.drain();
    }

    TimeRange dayAt(int offset) const {
        return TodayActivity::day(calendar.addingDays(clock->now(), offset), calendar);
    }
    // Keeps analyses of the given days, as the model does after reading them.
    void keep(const std::map<int, FocusAnalysis::Result>& days) {
        std::map<Instant, FocusAnalysis::Result> results;
        std::map<Instant, Diagnosis> diagnoses;
        for (const auto& [offset, result] : days) {
            results.emplace(dayAt(offset).start, result);
            diagnoses.emplace(dayAt(offset).start, Diagnosis(result));
        }
        log->results = std::move(results);
        log->diagnoses = std::move(diagnoses);
    }
    std::unique_ptr<ReviewPage> page() { return std::make_unique<ReviewPage>(log, nullptr, nullptr); }

    ::LanguageScope chinese{Localization::Language::simplifiedChinese};
    Platform::Calendar calendar{"UTC"};
    Platform::ManualExecutor main;
    // 2026-12-14 15:00 UTC.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Instant::fromUnix(1797206400 + 15 * reviewPageHour), .executor = &main});
    std::shared_ptr<FailingReader> reader = std::make_shared<FailingReader>();
    std::shared_ptr<ActivityLogModel> log;
};

TEST_F(ReviewPageTest, WithoutAResultItShowsPlaceholdersThenTheFailureRow) {
    const auto review = page();
    EXPECT_EQ(review->header()->title().text(), QString::fromUtf8("复盘"));
    EXPECT_TRUE(review->weekStrip());
    EXPECT_TRUE(review->dayHeading());
    ASSERT_TRUE(review->placeholders());
    EXPECT_EQ(review->placeholders()->accessibleName(), QString::fromUtf8("正在更新"));
    ASSERT_EQ(review->placeholderBlocks().size(), 3u);
    for (const QWidget* block : review->placeholderBlocks()) EXPECT_EQ(block->height(), 96);
    EXPECT_EQ(review->sections(), std::vector<QWidget*>{review->placeholders()});

    log->failed = true;
    EXPECT_FALSE(review->placeholders());
    ASSERT_TRUE(review->failureRow());
    ASSERT_TRUE(review->retryButton());
    EXPECT_EQ(review->retryButton()->text(), QString::fromUtf8("重试"));
    EXPECT_EQ(review->sections(), std::vector<QWidget*>{review->failureRow()});
    EXPECT_FALSE(review->summary());
    EXPECT_FALSE(review->attempts());
}

TEST_F(ReviewPageTest, ADayWithItsWeekShowsEverySectionInOrder) {
    keep({{0, reviewPageDayWith(dayAt(0), {{Outcome::interrupted, 10}, {Outcome::deepWork, 50}, {Outcome::interrupted, 50},
                                 {Outcome::shallow, 30}, {Outcome::interrupted, 30}})},
          {-1, reviewPageDayWith(dayAt(-1), {{Outcome::interrupted, 2.5}})}});
    const auto review = page();
    ASSERT_TRUE(review->summary() && review->flowCard() && review->attempts() && review->daySources() &&
                review->weekCard() && review->weekSources());
    EXPECT_EQ(review->sections(),
              (std::vector<QWidget*>{review->summary(), review->flowCard(), review->attempts(), review->daySources(),
                                     review->weekCard(), review->weekSources()}));
    EXPECT_EQ(review->summary()->items()[1].value, "4");
    EXPECT_EQ(review->flowTitle()->fields().badge, QString::fromUtf8("5 次"));
    EXPECT_EQ(review->flowView()->layoutWidth(), 501);
    EXPECT_EQ(review->attempts()->title()->fields().badge, QString::fromUtf8("4 次"));
    ASSERT_TRUE(review->attempts()->timeline());
    EXPECT_EQ(review->attempts()->timeline()->height(), 85);
    EXPECT_TRUE(review->attempts()->timeline()->fields().live);
    EXPECT_EQ(review->attempts()->timeline()->fields().now, dayAt(0).start + 14 * reviewPageHour);
    EXPECT_EQ(review->attempts()->timeline()->fields().marked, (std::set<std::string>{"a1", "a2", "a4"}));
    // Newest first.
    ASSERT_EQ(review->attempts()->rows().size(), 4u);
    EXPECT_EQ(review->attempts()->attempts().rows().front().id, "a4");
    EXPECT_EQ(review->daySources()->model().title, "打断来源");
    EXPECT_EQ(review->weekTitle()->fields().badge, QString::fromUtf8("2 天"));
    ASSERT_TRUE(review->weekRemark());
    // Interrupted attempts of 2.5, 10, 30 and 50 minutes: the median is 20 minutes.
    EXPECT_EQ(review->weekRemark()->text(), QString::fromUtf8("被打断的尝试有一半在第 20 分钟前停下。"));
    EXPECT_EQ(review->weekSources()->model().title, "本周打断来源");

    // A day in the past is not live.
    log->select(dayAt(-1));
    ASSERT_TRUE(review->attempts() && review->attempts()->timeline());
    EXPECT_FALSE(review->attempts()->timeline()->fields().live);
}

TEST_F(ReviewPageTest, EmptyAndShallowDaysShowTheEmptyList) {
    keep({{0, reviewPageDayWith(dayAt(0), {{Outcome::shallow, 20}, {Outcome::shallow, 40}})}, {-1, reviewPageDayWith(dayAt(-1), {})}});
    const auto review = page();
    ASSERT_TRUE(review->flowCard());
    EXPECT_EQ(review->flowTitle()->fields().badge, QString::fromUtf8("2 次"));
    ASSERT_TRUE(review->attempts());
    EXPECT_EQ(review->attempts()->title()->fields().badge, QString::fromUtf8("0 次"));
    ASSERT_TRUE(review->attempts()->emptyText());
    EXPECT_EQ(review->attempts()->emptyText()->accessibleName(), QString::fromUtf8("这一天没有深度任务的尝试"));
    EXPECT_GE(review->attempts()->emptyText()->height(), 30);
    EXPECT_FALSE(review->attempts()->timeline());
    EXPECT_TRUE(review->attempts()->rows().empty());
    // Two analysed days, neither with a departure: the week card without its sources.
    EXPECT_TRUE(review->weekCard());
    EXPECT_FALSE(review->weekSources());
    EXPECT_FALSE(review->weekRemark());

    log->select(dayAt(-1));
    EXPECT_FALSE(review->flowCard());
    ASSERT_TRUE(review->attempts() && review->attempts()->emptyText());
    ASSERT_TRUE(review->daySources());
    EXPECT_TRUE(review->daySources()->model().empty);
}

TEST_F(ReviewPageTest, PublishedChangesUpdateSectionsInPlace) {
    const std::vector<std::pair<Outcome, double>> morning = {
        {Outcome::interrupted, 10}, {Outcome::deepWork, 50}, {Outcome::interrupted, 20}};
    keep({{0, reviewPageDayWith(dayAt(0), morning)}, {-1, reviewPageDayWith(dayAt(-1), {{Outcome::interrupted, 3}})}});
    const auto review = page();
    const std::vector<QWidget*> before = review->sections();
    const std::vector<AttemptRow*> rowsBefore = review->attempts()->rows();
    AttemptTimeline* timelineBefore = review->attempts()->timeline();

    // The same values again change no view.
    keep({{0, reviewPageDayWith(dayAt(0), morning)}, {-1, reviewPageDayWith(dayAt(-1), {{Outcome::interrupted, 3}})}});
    EXPECT_EQ(review->sections(), before);
    EXPECT_EQ(review->attempts()->rows(), rowsBefore);
    EXPECT_EQ(review->attempts()->timeline(), timelineBefore);

    // One more attempt: its row comes first and the other rows stay; the figures change in place.
    std::vector<std::pair<Outcome, double>> afternoon = morning;
    afternoon.emplace_back(Outcome::deepWork, 35);
    keep({{0, reviewPageDayWith(dayAt(0), afternoon)}, {-1, reviewPageDayWith(dayAt(-1), {{Outcome::interrupted, 3}})}});
    EXPECT_EQ(review->summary(), before[0]);
    EXPECT_EQ(review->summary()->items()[0].value, "2 次");
    EXPECT_EQ(review->attempts(), before[2]);
    EXPECT_EQ(review->flowTitle()->fields().badge, QString::fromUtf8("4 次"));
    const std::vector<AttemptRow*> rowsAfter = review->attempts()->rows();
    ASSERT_EQ(rowsAfter.size(), 4u);
    EXPECT_EQ(std::vector<AttemptRow*>(rowsAfter.begin() + 1, rowsAfter.end()), rowsBefore);
    EXPECT_EQ(review->weekCard(), before[4]);
    EXPECT_EQ(review->weekFigures()->items()[0].value, "5");
}

TEST_F(ReviewPageTest, ComingOnScreenLeavingAndRetryingAskTheModel) {
    QStackedWidget window;
    auto* review = new ReviewPage(log, nullptr, nullptr);
    auto* other = new QWidget;
    window.addWidget(review);
    window.addWidget(other);
    EXPECT_TRUE(reader->reads.empty());

    // On screen: the chosen day, then the week's other days, newest first.
    window.show();
    main.drain();
    ASSERT_EQ(reader->reads.size(), 7u);
    EXPECT_EQ(reader->reads[0], dayAt(0));
    EXPECT_EQ(reader->reads[1], dayAt(-1));
    EXPECT_EQ(reader->reads[6], dayAt(-6));
    ASSERT_TRUE(review->retryButton());

    // Retry reads the day again, then the week's totals.
    review->retryButton()->click();
    main.drain();
    ASSERT_EQ(reader->reads.size(), 14u);
    EXPECT_EQ(reader->reads[7], dayAt(0));
    EXPECT_EQ(reader->reads[8], dayAt(-1));

    // Another settings page: the model is hidden and reads nothing more.
    window.setCurrentWidget(other);
    log->reload();
    log->loadTotals();
    main.drain();
    EXPECT_EQ(reader->reads.size(), 14u);

    // Back on the review page.
    window.setCurrentWidget(review);
    main.drain();
    EXPECT_GT(reader->reads.size(), 14u);
    EXPECT_EQ(reader->reads[14], dayAt(0));

    // The window closes.
    const std::size_t shown = reader->reads.size();
    window.hide();
    log->reload();
    main.drain();
    EXPECT_EQ(reader->reads.size(), shown);
}

TEST_F(ReviewPageTest, ALongListMakesTheRowsItShowsAsItScrolls) {
    std::vector<std::pair<Outcome, double>> many(100, {Outcome::interrupted, 12});
    keep({{0, reviewPageDayWith(dayAt(0), many)}});
    auto review = page();
    ASSERT_TRUE(review->attempts() && review->attempts()->rowList());
    ReviewAttemptRows& rows = *review->attempts()->rowList();
    ASSERT_EQ(rows.count(), 100u);
    // Room for every row, drawn or not; the first ones are made at once.
    EXPECT_EQ(rows.height(), static_cast<int>(std::lround(100 * ReviewAttemptRows::pitch())));
    EXPECT_EQ(review->attempts()->rows().size(), ReviewAttemptRows::eagerRows);
    EXPECT_FALSE(rows.view(99));

    review->resize(560, 700);
    review->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    review->verticalScrollBar()->setValue(review->verticalScrollBar()->maximum());
    ASSERT_TRUE(rows.view(99));
    // The last row sits at the bottom of the list, as wide as the list.
    EXPECT_EQ(static_cast<const QWidget*>(rows.view(99))->geometry(),
              QRect(0, static_cast<int>(std::lround(99 * ReviewAttemptRows::pitch())) + 1, rows.width(),
                    static_cast<int>(AttemptRow::rowHeight)));
    // Rows far above the visible part are still not made.
    EXPECT_FALSE(rows.view(ReviewAttemptRows::eagerRows + 1));
    EXPECT_LT(review->attempts()->rows().size(), 100u);

    // A republished day keeps the views it has.
    AttemptRow* last = rows.view(99);
    keep({{0, reviewPageDayWith(dayAt(0), many)}});
    EXPECT_EQ(review->attempts()->rowList()->view(99), last);
    review->hide();
    main.drain();
}

TEST_F(ReviewPageTest, RowsOfAttemptsSharingAnIdLeaveNoStrayViewWhenRepublished) {
    FocusAnalysis::Result day = reviewPageDayWith(dayAt(0), {{Outcome::interrupted, 10}, {Outcome::interrupted, 20}});
    day.attempts[1].id = day.attempts[0].id;
    keep({{0, day}});
    const auto review = page();
    ReviewAttemptRows& rows = *review->attempts()->rowList();
    ASSERT_EQ(rows.count(), 2u);
    keep({{0, day}});
    keep({{0, reviewPageDayWith(dayAt(0), {{Outcome::interrupted, 10}})}});
    // Every view under the list is the view of one of its rows.
    const auto views = rows.findChildren<AttemptRow*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.count(), 1u);
    EXPECT_EQ(views.size(), 1);
    EXPECT_EQ(views.value(0), rows.view(0));
}

// A heavy day: 20,000 spans projected at its analysis instant.
const FocusAnalysis::Result& reviewPageHeavyDay() {
    static const FocusAnalysis::Result result =
        FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(20000), std::nullopt, true);
    return result;
}

TEST(ReviewPageRenders, HeavyDayLoadingAndFailure) {
    enum class Shown { heavy, loading, failed };
    struct Sheet {
        const char* name;
        Shown shown;
    };
    const Sheet sheets[] = {
        {"ReviewPageHeavyWeek", Shown::heavy},
        {"ReviewPageLoading", Shown::loading},
        {"ReviewPageFailure", Shown::failed},
    };
    const FocusAnalysis::Result& heavy = reviewPageHeavyDay();
    const Platform::Calendar calendar("UTC");
    for (const Sheet& sheet : sheets) {
        for (Localization::Language language :
             {Localization::Language::english, Localization::Language::simplifiedChinese}) {
            SCOPED_TRACE(std::string(sheet.name) + " " + std::string(language.rawValue()));
            Platform::ManualExecutor main;
            auto clock = std::make_shared<Platform::VirtualClock>(
                Platform::VirtualClock::Parameters{.now = heavy.asOf, .executor = &main});
            std::shared_ptr<ActivityLogModel> log = ActivityLogModel::make(main.executor(), clock, calendar);
            if (sheet.shown == Shown::heavy) {
                std::map<Instant, FocusAnalysis::Result> results;
                std::map<Instant, Diagnosis> diagnoses;
                const Diagnosis diagnosis(heavy);
                for (const TimeRange& day : log->days()) diagnoses.emplace(day.start, diagnosis);
                results.emplace(log->day->start, heavy);
                log->results = std::move(results);
                log->diagnoses = std::move(diagnoses);
            }
            if (sheet.shown == Shown::failed) log->failed = true;
            const ::Testing::WidgetRender render =
                ::Testing::renderWidget("MacHost", sheet.name, language, [&]() -> std::unique_ptr<QWidget> {
                    auto page = std::make_unique<ReviewPage>(log, nullptr, nullptr);
                    page->resize(560, 1400);
                    return page;
                });
            EXPECT_TRUE(render.complete()) << render.problems();
            log.reset();
            main.drain();
        }
    }
}

// The language whose texts of `keys` take the most room in `font`.
Localization::Language widestLanguage(const std::vector<std::string_view>& keys, const QFont& font) {
    Localization::Language widest = Localization::Language::english;
    double most = 0;
    const QFontMetricsF metrics(font);
    for (const Localization::Language language : Localization::Language::allCases()) {
        double width = 0;
        for (const std::string_view key : keys)
            width += metrics.horizontalAdvance(QString::fromStdString(Localization::text(std::string(key), language)));
        if (width > most) {
            most = width;
            widest = language;
        }
    }
    return widest;
}

TEST(ReviewPageRenders, AWeekAtTheWindowsSizeElidesNoLabelInAnyOfThreeLanguages) {
    const FocusAnalysis::Result& heavy = reviewPageHeavyDay();
    const Platform::Calendar calendar("UTC");
    const Localization::Language longest =
        widestLanguage({"深度任务尝试", "进入深度工作", "断点中位数", "最长尝试", "本周规律", "本周打断来源"},
                       panelType(10, QFont::Normal).font);
    for (const Localization::Language language :
         std::vector<Localization::Language>{Localization::Language::english, Localization::Language::simplifiedChinese, longest}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        Platform::ManualExecutor main;
        auto clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = heavy.asOf, .executor = &main});
        std::shared_ptr<ActivityLogModel> log = ActivityLogModel::make(main.executor(), clock, calendar);
        std::map<Instant, FocusAnalysis::Result> results;
        std::map<Instant, Diagnosis> diagnoses;
        const Diagnosis diagnosis(heavy);
        for (const TimeRange& day : log->days()) diagnoses.emplace(day.start, diagnosis);
        results.emplace(log->day->start, heavy);
        log->results = std::move(results);
        log->diagnoses = std::move(diagnoses);
        std::vector<std::string> elided;
        const ::Testing::WidgetRender render = ::Testing::renderWidget(
            "MacHost", "ReviewPageWeekAtWindowSize", language, [&]() -> std::unique_ptr<QWidget> {
                auto page = std::make_unique<ReviewPage>(log, nullptr, nullptr);
                // The settings window's page area: the surface less the sidebar and the borders.
                page->resize(800 - 216 - 3, 620 - 2);
                return page;
            });
        EXPECT_TRUE(render.complete()) << render.problems();
        // Drawn again as laid out, to read each line's room: every one-line label has the room
        // its whole text takes.
        ReviewPage page(log, nullptr, nullptr);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        {
            ::LanguageScope scope(language);
            page.resize(800 - 216 - 3, 620 - 2);
            page.show();
            QCoreApplication::processEvents();
            for (const PanelTextLine* line : widgetsOf<PanelTextLine>(page)) {
                if (!line->isVisibleTo(&page) || line->text().isEmpty()) continue;
                // A line's size hint is its whole text's width.
                if (line->sizeHint().width() > line->width()) elided.push_back(line->text().toStdString());
            }
            // Wrapping labels have the height of all their lines.
            for (const SettingsText* text : widgetsOf<SettingsText>(page)) {
                if (!text->isVisibleTo(&page) || text->text().isEmpty()) continue;
                if (text->height() < text->heightForWidth(text->width()))
                    elided.push_back(text->text().toStdString() + " (cut below)");
            }
        }
        EXPECT_TRUE(elided.empty()) << ::testing::PrintToString(elided);
        log.reset();
        main.drain();
    }
}

}  // namespace
}  // namespace MacHost
