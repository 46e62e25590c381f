#include "WidgetExtension/EntryView.hpp"

#include "Localization/Localized.hpp"
#include "FocusWidgets/Artwork.hpp"
#include "FocusWidgets/ChartSnapshot.hpp"
#include "FocusWidgets/SnapshotIssue.hpp"
#include "WidgetExtension/Painter.hpp"
#include "WidgetExtension/Provider.hpp"
#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace WidgetExtension {
namespace {

using FocusWidgets::Artwork;
using FocusWidgets::ChartSnapshot;
using FocusWidgets::FocusWidgetKind;
using FocusWidgets::SnapshotIssue;
using Localization::Language;
using Platform::Calendar;
using Platform::Instant;
using Testing::iso;

const Calendar berlin("Europe/Berlin");
constexpr const char* noon = "2026-06-10T12:00:00+02:00";
constexpr const char* openToSync = "打开托维同步数据";
constexpr const char* noStatistics = "尚无可读取的统计记录";

using Texts = std::vector<std::string>;

// A glass with some interference, so that the glass view draws its verdict too.
Artwork busyGlass(Instant at) {
    Artwork glass = Artwork::fromActivities({}, {}, at, berlin, false);
    glass.debt = 10;
    glass.peak = 10;
    return glass;
}

struct Shown {
    // The chart widget: its prompt (title, action, message), or nothing when it draws the chart.
    std::optional<Texts> prompt;
    // The glass widget: whether it draws the entry's own glass, and its notice.
    bool ownGlass = false;
    Texts notice;
};

Shown shown(const Entry& entry) {
    Shown result;
    const WidgetScene chart = widgetScene(configuration(FocusWidgetKind::timeline), WidgetFamily::systemMedium, entry, berlin);
    if (!chart.find("prompt.title").empty()) {
        Texts prompt;
        for (const char* role : {"prompt.title", "prompt.action", "prompt.message"})
            for (const std::string& text : chart.texts(role)) prompt.push_back(text);
        result.prompt = prompt;
        EXPECT_TRUE(chart.find("title").empty());
    } else {
        EXPECT_EQ(chart.texts("title"), Texts{configuration(FocusWidgetKind::timeline).displayName});
    }
    const WidgetScene glass = widgetScene(glassConfiguration(), WidgetFamily::systemMedium, entry, berlin);
    EXPECT_FALSE(glass.find("glass").empty());
    // An empty day's glass has no ink; the busy glass has (its verdict gives way to a notice).
    result.ownGlass = !glass.find("ink").empty();
    result.notice = glass.texts("notice");
    EXPECT_EQ(glass.find("notice.background").size(), result.notice.size());
    return result;
}

TEST(EntryViewTests, FailuresAndMissingPieces) {
    ::LanguageScope language(Language::simplifiedChinese);
    Testing::ZoneScope zone("Europe/Berlin");
    const Instant at = iso(noon);
    const ChartSnapshot today = ChartSnapshot::empty(at, berlin);
    const ChartSnapshot yesterday = ChartSnapshot::empty(at - 86400, berlin);
    const ChartSnapshot otherZone = ChartSnapshot::empty(at, Calendar("Asia/Tokyo"));
    const std::string unreadable = "小组件数据读取失败（Platform.SystemError 13 → Other.Error 2）";
    const std::string invalid = "小组件数据无法解析：数据损坏或格式无效。请打开托维重新同步";

    struct Case {
        const char* name;
        Entry entry;
        Shown expected;
    };
    const std::vector<Case> cases{
        {"the shared folder cannot be located",
         Entry{.date = at, .issue = SnapshotIssue::unavailable()},
         {Texts{"今日时间线", openToSync, "小组件共享目录不可用"}, false, {"小组件共享目录不可用"}}},
        {"no snapshot file yet",
         Entry{.date = at, .issue = SnapshotIssue::missing()},
         {Texts{"今日时间线", openToSync, noStatistics}, false, {noStatistics}}},
        {"the file cannot be read",
         Entry{.date = at, .issue = SnapshotIssue::unreadable("Platform.SystemError", 13, {{"Other.Error", 2}})},
         {Texts{"今日时间线", openToSync, unreadable}, false, {unreadable}}},
        {"the file does not hold a valid snapshot",
         Entry{.date = at, .issue = SnapshotIssue::invalid(SnapshotIssue::Cause::corrupted)},
         {Texts{"今日时间线", openToSync, invalid}, false, {invalid}}},
        {"yesterday's charts",
         Entry{.date = at, .charts = yesterday, .glass = busyGlass(at)},
         {Texts{"今日时间线", openToSync, noStatistics}, true, {}}},
        {"charts of another zone",
         Entry{.date = at, .charts = otherZone, .glass = busyGlass(at)},
         {Texts{"今日时间线", openToSync, noStatistics}, true, {}}},
        {"no charts, a notice",
         Entry{.date = at, .glass = busyGlass(at), .notice = "需要授权辅助功能。"},
         {Texts{"今日时间线", openToSync, noStatistics}, true, {"需要授权辅助功能。"}}},
        {"no glass",
         Entry{.date = at, .charts = today},
         {std::nullopt, false, {openToSync}}},
        {"everything there",
         Entry{.date = at, .charts = today, .glass = busyGlass(at)},
         {std::nullopt, true, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown actual = shown(c.entry);
        EXPECT_EQ(actual.prompt, c.expected.prompt);
        EXPECT_EQ(actual.ownGlass, c.expected.ownGlass);
        EXPECT_EQ(actual.notice, c.expected.notice);
    }
}

TEST(EntryViewTests, PlaceholderShowsAnEmptyDay) {
    ::LanguageScope language(Language::simplifiedChinese);
    Testing::ZoneScope zone("Europe/Berlin");
    const Provider provider(Provider::Environment{
        .now = [] { return iso(noon); },
        .calendar = [] { return berlin; },
        .directory = []() -> std::optional<std::filesystem::path> { throw std::logic_error("the file was read"); },
    });
    const Entry placeholder = provider.placeholder();
    for (FocusWidgetKind kind : FocusWidgetKind::allCases()) {
        EXPECT_TRUE(ChartEntryView(WidgetFamily::systemLarge, kind, placeholder, berlin).showsChart());
        const WidgetScene scene = widgetScene(configuration(kind), WidgetFamily::systemLarge, placeholder, berlin);
        EXPECT_TRUE(scene.find("prompt.title").empty());
        EXPECT_EQ(scene.accessibility.label, kind.title());
    }
    const Shown glass = shown(placeholder);
    EXPECT_FALSE(glass.ownGlass);
    EXPECT_EQ(glass.notice, Texts{openToSync});
}

TEST(EntryViewTests, PromptAndNoticeGeometry) {
    ::LanguageScope language(Language::english);
    FixedTextMeasure measure(0.5, 10);
    const Entry entry{.date = iso(noon), .issue = SnapshotIssue::missing()};

    const WidgetScene prompt =
        ChartEntryView(WidgetFamily::systemLarge, FocusWidgetKind::reasons, entry, berlin, measure).body(QSizeF(344, 368));
    const Text* title = prompt.first<Text>("prompt.title");
    const Text* action = prompt.first<Text>("prompt.action");
    const Text* message = prompt.first<Text>("prompt.message");
    ASSERT_TRUE(title && action && message);
    // Stacked from the top-leading corner 16 points in, 12 points apart, lines 1.2 x their size.
    EXPECT_EQ(title->position, QPointF(16, 16));
    EXPECT_EQ(title->size, 13);
    EXPECT_EQ(title->weight, 600);
    EXPECT_EQ(action->position, QPointF(16, 16 + 13 * 1.2 + 12));
    EXPECT_EQ(action->size, 16);
    EXPECT_EQ(action->weight, 500);
    EXPECT_EQ(message->position, QPointF(16, 16 + 13 * 1.2 + 12 + 16 * 1.2 + 12));
    EXPECT_EQ(message->size, 10);
    EXPECT_EQ(message->paint.role, ColorRole::secondary);
    for (const Text* text : {title, action, message}) EXPECT_EQ(text->maxWidth, 344 - 32);

    // The notice: 10 points in from the bottom-leading corner, the text 10 points inside its pane.
    WidgetScene scene;
    scene.size = QSizeF(344, 160);
    GlassNotice{"abcd"}.draw(scene, measure);
    const Fill* pane = scene.first<Fill>("notice.background");
    const Text* notice = scene.first<Text>("notice");
    ASSERT_TRUE(pane && notice);
    EXPECT_EQ(pane->path.boundingRect(), QRectF(10, 160 - 10 - 32, 20 + 20, 12 + 20));
    EXPECT_FALSE(pane->paint.role);
    EXPECT_EQ(pane->paint.color, QColor(Qt::black));
    EXPECT_DOUBLE_EQ(pane->paint.opacity, 0.75);
    EXPECT_EQ(notice->position, QPointF(20, 128));
    EXPECT_EQ(notice->size, 10);
    EXPECT_EQ(notice->paint.color, QColor(Qt::white));

    // A notice too long for one line takes two, within the widget.
    WidgetScene crowded;
    crowded.size = QSizeF(344, 160);
    GlassNotice{std::string(100, 'x')}.draw(crowded, measure);
    EXPECT_EQ(crowded.first<Fill>("notice.background")->path.boundingRect(), QRectF(10, 160 - 10 - 44, 324, 44));
}

TEST(EntryViewTests, WhileANoticeShowsTheGlassHeadlineIsNotDrawnButStillRead) {
    Testing::ZoneScope zone("Europe/Berlin");
    ::LanguageScope scope(Language::english);
    const Instant at = iso(noon);
    const FixedTextMeasure measure(0.5, 10);
    const Entry plain{.date = at, .glass = busyGlass(at)};
    const WidgetScene without = GlassEntryView(plain, berlin, measure).body(QSizeF(344, 160));
    ASSERT_EQ(without.texts("verdict").size(), 1u);
    const std::string verdict = without.texts("verdict").front();

    Entry noticed = plain;
    noticed.notice = Localization::localized("需要授权辅助功能。");
    const WidgetScene with = GlassEntryView(noticed, berlin, measure).body(QSizeF(344, 160));
    // The notice takes the bottom-leading corner alone: no headline half under its pane.
    EXPECT_TRUE(with.find("verdict").empty());
    EXPECT_TRUE(with.find("verdict.badge").empty());
    EXPECT_EQ(with.texts("notice"), std::vector<std::string>{"Grant Accessibility permission."});
    // A screen reader still hears the verdict, and the notice.
    EXPECT_EQ(with.accessibility.value, verdict);
    ASSERT_EQ(with.accessibility.children.size(), 1u);
    EXPECT_EQ(with.accessibility.children.front().label, "Grant Accessibility permission.");
}

TEST(EntryViewTests, RendersEveryWidgetForAPerson) {
    Testing::ZoneScope zone("Europe/Berlin");
    const Instant at = iso(noon);
    const Entry missing{.date = at, .issue = SnapshotIssue::missing()};
    for (Language language : {Language::simplifiedChinese, Language::english}) {
        ::LanguageScope scope(language);
        // The notice as the application publishes it, in the snapshot's language.
        const Entry charted{.date = at, .charts = ChartSnapshot::empty(at, berlin), .glass = busyGlass(at),
                            .notice = Localization::localized("需要授权辅助功能。")};
        for (const WidgetDescriptor& descriptor : widgetDescriptors())
            for (WidgetFamily family : descriptor.families)
                for (const auto& [name, entry] : {std::pair{"prompt", missing}, std::pair{"content", charted}}) {
                    const QImage image = render(widgetScene(descriptor, family, entry, berlin), familySize(family), 2);
                    EXPECT_EQ(image.size(), (familySize(family) * 2).toSize());
                    EXPECT_TRUE(Testing::hasMoreThanOneColour(image));
                    const std::string file = descriptor.kind + "-" + std::string(familyName(family)) + "-" + name +
                                             "-" + std::string(language.rawValue()) + ".png";
                    image.save(QString::fromStdString((Testing::rendersFolder() / file).string()));
                }
    }
}

}  // namespace
}  // namespace WidgetExtension
