// The activity page over a real page model on a manual executor with a virtual clock: its three
// states, the group list and what a click on it writes, the search field and Ctrl+F, the span
// picker, the open button, the model's visibility, the day cards as painted, and renders of the
// page in English and Chinese.
#include "MacHost/Timeline/ActivityIndexPage.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Timeline/ActivityIndexRow.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Support/WidgetRender.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {
namespace {

// The widgets of type T under `root` (the views have no meta-object of their own, so Qt's
// findChildren cannot tell them apart).
template <class T>
std::vector<T*> activityIndexPageWidgetsOf(const QWidget& root) {
    std::vector<T*> found;
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
    return found;
}

using Domain::TimeRange;
using Localization::Language;
using Platform::Instant;
using Span = ActivityIndexModel::Span;
using Testing::IndexEntry;

constexpr double activityIndexPageHour = 3600;
constexpr double activityIndexPageDay = 86400;
// Today's UTC midnight; the page is looked at in the afternoon.
constexpr double activityIndexPageToday = 9000 * activityIndexPageDay;

Platform::Awaitable<TodayActivity::Source> activityIndexPageAnswer(TodayActivity::Source source) { co_return source; }

// A week of two projects, two sources, a mention and three links.
std::vector<IndexEntry> weekEntries() {
    using Testing::indexEntry;
    using Testing::linkedEntry;
    using Testing::projectEntry;
    return {
        linkedEntry(projectEntry("p1", "main.cpp — Tolvi", "tolvi", 14 * activityIndexPageHour), "https://example.com/main"),
        projectEntry("p2", "view.cpp", "tolvi", 10 * activityIndexPageHour),
        linkedEntry(indexEntry("m1", "tolvi release notes", "Browser", 9 * activityIndexPageHour), "https://example.com/notes"),
        projectEntry("q1", "lib.rs", "ferry", -20 * activityIndexPageHour),
        linkedEntry(indexEntry("w1", "Weather in Berlin", "Browser", -2 * activityIndexPageDay + 8 * activityIndexPageHour), "https://example.org/w"),
        linkedEntry(indexEntry("w2", "Mail to the landlord", "Mail", -4 * activityIndexPageDay + 11 * activityIndexPageHour), "https://example.org/m"),
    };
}

class ActivityIndexPageTest : public ::testing::Test {
protected:
    ActivityIndexPageTest() {
        model = ActivityIndexModel::make(main.executor(), clock, calendar, work.executor());
    }
    ~ActivityIndexPageTest() override {
        page.reset();
        model.reset();
        while (main.drain() + work.drain() > 0) {
        }
    }

    ActivityIndexPage& open() {
        page = std::make_unique<ActivityIndexPage>(model, clock, desktop.opener(), nullptr, nullptr);
        page->resize(860, 620);
        return *page;
    }
    TimeRange week() const { return model->range(); }
    void showIndex(const std::vector<IndexEntry>& entries) {
        model->index = Testing::indexOf(entries, activityIndexPageToday, week(), calendar);
    }
    // The group list's entries as shown: names and section headings.
    std::vector<std::string> groupTexts() const {
        std::vector<std::string> texts;
        const QAbstractItemModel& list = *page->groupList().model();
        for (int row = 0; row < list.rowCount(); ++row) {
            const QString text = list.index(row, 0).data(Qt::DisplayRole).toString();
            if (!text.isEmpty()) texts.push_back(text.toStdString());
        }
        return texts;
    }
    QModelIndex groupNamed(const std::string& name) const {
        const QAbstractItemModel& list = *page->groupList().model();
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.index(row, 0).data(Qt::DisplayRole).toString().toStdString() == name) return list.index(row, 0);
        return {};
    }
    void click(QListView& list, const QModelIndex& index) {
        list.doItemsLayout();
        const QRect rect = list.visualRect(index);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    ::LanguageScope chinese{Language::simplifiedChinese};
    Platform::Calendar calendar{"UTC"};
    Platform::ManualExecutor main;
    Platform::ManualExecutor work;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Instant(activityIndexPageToday + 15 * activityIndexPageHour), .executor = &main});
    std::shared_ptr<ActivityIndexModel> model;
    Testing::ScriptedDesktop desktop;
    std::unique_ptr<ActivityIndexPage> page;
};

TEST_F(ActivityIndexPageTest, WithoutAnIndexThePageShowsProgressOrTheFailureRowWhoseRetryReloads) {
    ActivityIndexPage& shown = open();
    EXPECT_EQ(shown.header().title().text(), "活动");
    EXPECT_EQ(shown.header().subtitle().text(), "按来源或项目找回做过的事，点开即可回到原处");
    EXPECT_EQ(shown.spanPicker().accessibleName(), "时间范围");
    EXPECT_FALSE(shown.progress().isHidden());
    EXPECT_TRUE(shown.failure().isHidden());
    EXPECT_TRUE(shown.content().isHidden());

    model->failed = true;
    EXPECT_TRUE(shown.progress().isHidden());
    EXPECT_FALSE(shown.failure().isHidden());
    EXPECT_EQ(shown.retryButton().text(), "重试");

    // Shown while hidden from the model's point of view: the retry reads once the model is visible.
    std::vector<TimeRange> reads;
    model->setListing([&reads](TimeRange range) {
        reads.push_back(range);
        return activityIndexPageAnswer(TodayActivity::Source{});
    });
    model->setVisible(true);
    main.drain();
    reads.clear();
    model->failed = true;
    shown.retryButton().click();
    EXPECT_FALSE(*model->failed);
    EXPECT_TRUE(*model->loading);
    main.drain();
    EXPECT_EQ(reads.size(), 1u);
}

TEST_F(ActivityIndexPageTest, AFailureWhileAnIndexIsShownKeepsTheIndex) {
    ActivityIndexPage& shown = open();
    showIndex(weekEntries());
    const std::vector<std::string> before = groupTexts();
    model->failed = true;
    EXPECT_FALSE(shown.content().isHidden());
    EXPECT_TRUE(shown.failure().isHidden());
    EXPECT_EQ(groupTexts(), before);
}

TEST_F(ActivityIndexPageTest, TheGroupListShowsAllThenProjectsThenSourcesAndAClickChoosesAGroup) {
    ActivityIndexPage& shown = open();
    showIndex(weekEntries());
    EXPECT_EQ(groupTexts(), (std::vector<std::string>{"全部活动", "项目", "tolvi", "ferry", "来源", "Editor", "Browser",
                                                      "Mail"}));
    const QModelIndex all = groupNamed("全部活动");
    EXPECT_EQ(all.data(Qt::AccessibleDescriptionRole).toString(), "6 项");
    EXPECT_TRUE(shown.groupList().selectionModel()->isSelected(all));

    const QModelIndex ferry = groupNamed("ferry");
    click(shown.groupList(), ferry);
    ASSERT_TRUE(model->selection->has_value());
    EXPECT_EQ(**model->selection, std::string("project\x1f") + "ferry");
    EXPECT_TRUE(shown.groupList().selectionModel()->isSelected(groupNamed("ferry")));
    EXPECT_FALSE(shown.groupList().selectionModel()->isSelected(groupNamed("全部活动")));
    EXPECT_EQ(shown.shown().header->name, "ferry");
    // A click on a section heading chooses nothing.
    click(shown.groupList(), groupNamed("来源"));
    EXPECT_EQ(**model->selection, std::string("project\x1f") + "ferry");

    // From the keyboard, Return chooses the group under the cursor.
    shown.groupList().setCurrentIndex(groupNamed("Mail"));
    QTest::keyClick(shown.groupList().viewport(), Qt::Key_Return);
    EXPECT_EQ(**model->selection, std::string("source\x1f") + "mail");
    EXPECT_EQ(shown.shown().header->name, "Mail");
}

TEST_F(ActivityIndexPageTest, TypingWritesTheQueryAndTheListsFollowAtOnce) {
    ActivityIndexPage& shown = open();
    showIndex(weekEntries());
    shown.searchField().field()->setText("zzz");
    EXPECT_EQ(*model->query, "zzz");
    EXPECT_EQ(groupTexts(), std::vector<std::string>{"全部活动"});
    ASSERT_NE(shown.notice(), nullptr);
    EXPECT_EQ(shown.notice()->symbol(), "magnifyingglass");
    EXPECT_EQ(shown.notice()->title(), "没有匹配“zzz”的活动");

    // A query set elsewhere shows in the field without being written back.
    int writes = 0;
    model->query.observe([&writes](const std::string&) { ++writes; });
    model->query = "weather";
    EXPECT_EQ(shown.searchField().field()->text(), "weather");
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(shown.notice(), nullptr);
    EXPECT_EQ(groupTexts(), (std::vector<std::string>{"全部活动", "来源", "Browser"}));
}

TEST_F(ActivityIndexPageTest, CtrlFMovesTheFocusToTheSearchField) {
    ActivityIndexPage& shown = open();
    showIndex(weekEntries());
    shown.show();
    QApplication::setActiveWindow(&shown);
    ASSERT_EQ(QApplication::activeWindow(), &shown);
    shown.spanPicker().setFocus();
    ASSERT_FALSE(shown.searchField().field()->hasFocus());
    QTest::keyClick(&shown.spanPicker(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(shown.searchField().field()->hasFocus());
}

TEST_F(ActivityIndexPageTest, ChoosingASpanWritesOnlyTheSpan) {
    ActivityIndexPage& shown = open();
    showIndex(weekEntries());
    model->query = "tolvi";
    model->selection = std::string("project\x1f") + "tolvi";
    EXPECT_EQ(shown.spanPicker().currentText(), "近 7 天");
    QStringList entries;
    for (int at = 0; at < shown.spanPicker().count(); ++at) entries << shown.spanPicker().itemText(at);
    EXPECT_EQ(entries, (QStringList{"今天", "近 7 天", "近 30 天", "近 90 天"}));

    const std::optional<ActivityIndex> index = *model->index;
    shown.spanPicker().setCurrentIndex(3);
    Q_EMIT shown.spanPicker().activated(3);
    EXPECT_EQ(*model->span, Span::quarter);
    EXPECT_EQ(*model->query, "tolvi");
    EXPECT_EQ(*model->selection, std::string("project\x1f") + "tolvi");
    EXPECT_EQ(*model->index, index);

    // The picker follows a span set elsewhere.
    model->setSpan(Span::today);
    EXPECT_EQ(shown.spanPicker().currentText(), "今天");
}

TEST_F(ActivityIndexPageTest, TheOpenButtonOpensTheThreeNewestLinksInOrderWhateverTheAnswers) {
    ActivityIndexPage& shown = open();
    showIndex(weekEntries());
    ASSERT_NE(shown.openButton(), nullptr);
    EXPECT_EQ(shown.openButton()->text(), "打开最近 3 项");
    desktop.answer = false;
    shown.openButton()->click();
    EXPECT_EQ(desktop.handedOver, (std::vector<std::string>{"https://example.com/main", "https://example.com/notes",
                                                            "https://example.org/w"}));

    // A group without links has no button.
    model->selection = std::string("project\x1f") + "ferry";
    EXPECT_EQ(shown.openButton(), nullptr);
}

TEST_F(ActivityIndexPageTest, ShowingAndHidingThePageSwitchesTheModelsVisibility) {
    std::vector<TimeRange> reads;
    model->setListing([&reads](TimeRange range) {
        reads.push_back(range);
        return activityIndexPageAnswer(TodayActivity::Source{});
    });
    ActivityIndexPage& shown = open();
    shown.setAttribute(Qt::WA_DontShowOnScreen);
    shown.show();
    EXPECT_TRUE(*model->loading);
    main.drain();
    EXPECT_EQ(reads.size(), 1u);
    shown.hide();
    EXPECT_FALSE(*model->loading);
    // Hidden, a reload reads nothing.
    model->reload();
    main.drain();
    EXPECT_EQ(reads.size(), 1u);
}

TEST_F(ActivityIndexPageTest, TheRowsOfADayArePaintedAsOneCardWithRoundedEnds) {
    ActivityIndexPage& shown = open();
    showIndex({
        Testing::indexEntry("a", "Alone yesterday", "App", -activityIndexPageDay + 9 * activityIndexPageHour),
        Testing::indexEntry("b", "First today", "App", 11 * activityIndexPageHour),
        Testing::indexEntry("c", "Second today", "App", 9 * activityIndexPageHour),
    });
    shown.setAttribute(Qt::WA_DontShowOnScreen);
    shown.show();
    QListView& list = shown.entryList();
    list.doItemsLayout();
    QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        list.viewport()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QColor card = DiagnosisInk::card().resolve(PanelStyle::isDark(list.palette()));
    std::vector<QRect> rows;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        if (index.data(ActivityIndexRowDelegate::rowRole).isValid()) rows.push_back(list.visualRect(index));
    }
    ASSERT_EQ(rows.size(), 3u);
    const auto painted = [&image](QPoint at) { return image.pixelColor(at); };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
    };
    // Today's two rows: square where they meet, round at the card's top and bottom.
    EXPECT_FALSE(near(painted(rows[0].topLeft()), card));
    EXPECT_TRUE(near(painted(rows[0].bottomLeft()), card));
    EXPECT_TRUE(near(painted(rows[1].topRight() + QPoint(0, 2)), card));
    EXPECT_FALSE(near(painted(rows[1].bottomRight()), card));
    // The rule between them starts 40 points in.
    EXPECT_FALSE(near(painted(rows[1].topLeft() + QPoint(41, 0)), card));
    EXPECT_TRUE(near(painted(rows[1].topLeft() + QPoint(20, 0)), card));
    // Yesterday's single row: round at all four corners.
    for (const QPoint& corner : {rows[2].topLeft(), rows[2].topRight(), rows[2].bottomLeft(), rows[2].bottomRight()})
        EXPECT_FALSE(near(painted(corner), card));
    EXPECT_TRUE(near(painted(rows[2].topLeft() + QPoint(20, 0)), card));
}

// The accessible push buttons under an interface, depth first.
void collectButtons(QAccessibleInterface* at, std::vector<QAccessibleInterface*>& buttons, int depth = 0) {
    if (!at || depth > 12) return;
    if (at->role() == QAccessible::Button) buttons.push_back(at);
    for (int child = 0; child < at->childCount(); ++child) collectButtons(at->child(child), buttons, depth + 1);
}

TEST_F(ActivityIndexPageTest, EachLinkIsAnAccessibleButtonThatTabReachesAndReturnOrSpaceOpens) {
    ActivityIndexPage& shown = open();
    showIndex(weekEntries());
    shown.show();
    QApplication::setActiveWindow(&shown);
    shown.entryList().doItemsLayout();

    // The list's tree: a button per linked row, named after the row's title, pressing it opens it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&shown.entryList());
    ASSERT_NE(list, nullptr);
    std::vector<QAccessibleInterface*> buttons;
    collectButtons(list, buttons);
    QStringList names;
    for (QAccessibleInterface* button : buttons)
        if (button->text(QAccessible::Name).startsWith(QStringLiteral("打开链接"))) names << button->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{"打开链接 · main.cpp — Tolvi", "打开链接 · tolvi release notes",
                                  "打开链接 · Weather in Berlin", "打开链接 · Mail to the landlord"}));
    QAccessibleInterface* weather = nullptr;
    for (QAccessibleInterface* button : buttons)
        if (button->text(QAccessible::Name) == "打开链接 · Weather in Berlin") weather = button;
    ASSERT_NE(weather, nullptr);
    ASSERT_NE(weather->actionInterface(), nullptr);
    EXPECT_EQ(weather->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(weather->state().focusable);
    // Its place is the link's 20 × 20 area on the row.
    EXPECT_EQ(weather->rect().size(), QSize(20, 20));
    weather->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(desktop.handedOver, std::vector<std::string>{"https://example.org/w"});

    // From the search field, Tab reaches the links one after another and Return or Space opens
    // the focused one; Shift+Tab goes back.
    desktop.handedOver.clear();
    desktop.answer = true;
    shown.searchField().field()->setFocus();
    QWidget* before = QApplication::focusWidget();
    int tabs = 0;
    while (!shown.entryList().hasFocus() && tabs++ < 12) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(shown.entryList().hasFocus()) << "Tab never reached the rows from "
                                              << before->metaObject()->className();
    auto* delegate = dynamic_cast<ActivityIndexRowDelegate*>(shown.entryList().itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const auto focusedTitle = [&] {
        const std::optional<ActivityIndexRowModel> row = ActivityIndexRowDelegate::rowOf(delegate->focusedLink());
        return row ? row->title : std::string();
    };
    EXPECT_EQ(focusedTitle(), "main.cpp — Tolvi");
    QTest::keyClick(&shown.entryList(), Qt::Key_Return);
    QTest::keyClick(&shown.entryList(), Qt::Key_Tab);
    EXPECT_EQ(focusedTitle(), "tolvi release notes");
    QTest::keyClick(&shown.entryList(), Qt::Key_Space);
    QTest::keyClick(&shown.entryList(), Qt::Key_Backtab);
    EXPECT_EQ(focusedTitle(), "main.cpp — Tolvi");
    EXPECT_EQ(desktop.handedOver, (std::vector<std::string>{"https://example.com/main", "https://example.com/notes"}));
    // The focused link is the list's focused child for a screen reader.
    QAccessibleInterface* focused = list->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), "打开链接 · main.cpp — Tolvi");
    EXPECT_TRUE(focused->state().focused);
    // Past the last link Tab leaves the list.
    for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(shown.entryList().hasFocus());
}

// The language whose texts of `keys` take the most room in `font`.
Language activityIndexPageWidestLanguage(const std::vector<std::string_view>& keys, const QFont& font) {
    Language widest = Language::english;
    double most = 0;
    const QFontMetricsF metrics(font);
    for (const Language language : Language::allCases()) {
        double width = 0;
        for (const std::string_view key : keys)
            width += metrics.horizontalAdvance(QString::fromStdString(Localization::text(key, language)));
        if (width > most) {
            most = width;
            widest = language;
        }
    }
    return widest;
}

TEST_F(ActivityIndexPageTest, AtTheWindowsSizeNoLabelIsElidedAndNoControlIsUnderTheScrollBar) {
    const Language longest = activityIndexPageWidestLanguage({"全部活动", "打开最近 %@ 项", "按来源或项目找回做过的事，点开即可回到原处"},
                                            panelType(12, QFont::Normal).font);
    // A week long enough to scroll.
    std::vector<IndexEntry> entries = weekEntries();
    for (int i = 0; i < 30; ++i)
        entries.push_back(Testing::linkedEntry(
            Testing::indexEntry("x" + std::to_string(i), "Page " + std::to_string(i), "Browser", -i * 3 * activityIndexPageHour),
            "https://example.net/" + std::to_string(i)));
    for (const Language language : std::vector<Language>{Language::english, Language::simplifiedChinese, longest}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        const auto make = [&]() -> std::unique_ptr<ActivityIndexPage> {
            model = ActivityIndexModel::make(main.executor(), clock, calendar, work.executor());
            model->index = Testing::indexOf(entries, activityIndexPageToday, model->range(), calendar);
            auto made = std::make_unique<ActivityIndexPage>(model, clock, desktop.opener(), nullptr, nullptr);
            // The settings window's page area: the surface less the sidebar and the borders.
            made->resize(800 - 216 - 3, 620 - 2);
            made->entryList().doItemsLayout();
            return made;
        };
        const ::Testing::WidgetRender render =
            ::Testing::renderWidget("MacHost", "ActivityIndexPage.windowSize", language, make);
        EXPECT_TRUE(render.complete()) << render.problems();

        ::LanguageScope scope(language);
        std::unique_ptr<ActivityIndexPage> shown = make();
        shown->setAttribute(Qt::WA_DontShowOnScreen);
        shown->show();
        QCoreApplication::processEvents();
        shown->entryList().doItemsLayout();
        QCoreApplication::processEvents();
        ASSERT_NE(shown->summaryCard(), nullptr);
        ASSERT_NE(shown->openButton(), nullptr);
        // The card and its button lie inside the list's viewport, clear of its scroll bar.
        const QRect viewport = shown->entryList().viewport()->rect();
        const QWidget* viewportWidget = shown->entryList().viewport();
        for (const QWidget* part : std::vector<const QWidget*>{shown->summaryCard(), shown->openButton()}) {
            const QRect placed(part->mapTo(viewportWidget, QPoint(0, 0)), part->size());
            EXPECT_TRUE(viewport.contains(placed)) << "placed at " << placed.x() << "," << placed.y() << " "
                                                  << placed.width() << "x" << placed.height() << " in a viewport "
                                                  << viewport.width() << " wide";
            // And nothing around it cuts it.
            EXPECT_EQ(part->visibleRegion().boundingRect(), part->rect()) << part->objectName().toStdString();
        }
        // And the page's one-line labels are whole.
        std::vector<std::string> elided;
        for (const PanelTextLine* line : activityIndexPageWidgetsOf<PanelTextLine>(*shown)) {
            if (!line->isVisibleTo(shown.get()) || line->text().isEmpty()) continue;
            // A line's size hint is its whole text's width.
            if (line->sizeHint().width() > line->width())
                elided.push_back(line->text().toStdString());
        }
        EXPECT_TRUE(elided.empty()) << ::testing::PrintToString(elided);
        // The span picker is whole inside the page.
        EXPECT_LE(shown->spanPicker().geometry().right(), shown->width() - 1);
    }
}

TEST_F(ActivityIndexPageTest, RendersInEnglishAndChinese) {
    for (const Language language : {Language::english, Language::simplifiedChinese}) {
        const auto make = [this](const std::function<void()>& state) {
            return [this, state]() -> std::unique_ptr<QWidget> {
                model = ActivityIndexModel::make(main.executor(), clock, calendar, work.executor());
                state();
                auto made = std::make_unique<ActivityIndexPage>(model, clock, desktop.opener(), nullptr, nullptr);
                made->resize(860, 620);
                made->entryList().doItemsLayout();
                return made;
            };
        };
        const ::Testing::WidgetRender week = ::Testing::renderWidget(
            "MacHost", "ActivityIndexPage.week", language, make([this] {
                model->index = Testing::indexOf(weekEntries(), activityIndexPageToday, model->range(), calendar);
            }));
        EXPECT_TRUE(week.complete()) << week.problems();
        const ::Testing::WidgetRender empty = ::Testing::renderWidget(
            "MacHost", "ActivityIndexPage.empty", language,
            make([this] { model->index = Testing::indexOf({}, activityIndexPageToday, model->range(), calendar); }));
        EXPECT_TRUE(empty.complete()) << empty.problems();
        const ::Testing::WidgetRender failed = ::Testing::renderWidget(
            "MacHost", "ActivityIndexPage.failed", language, make([this] { model->failed = true; }));
        EXPECT_TRUE(failed.complete()) << failed.problems();
    }
}

}  // namespace
}  // namespace MacHost
