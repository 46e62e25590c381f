// The rows' delegate: where linked and unlinked rows put their figures, the link's hit area under
// the pointer, its action and alert, the tooltips, and renders of a day card of rows.
#include "MacHost/Timeline/ActivityIndexRow.hpp"

#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Timeline/ActivityLinkButton.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "Support/WidgetRender.hpp"

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Testing::ScriptedDesktop;
using Domain::TimeRange;
using Localization::Language;
using Platform::Instant;

constexpr double activityIndexRowHour = 3600;
constexpr double activityIndexRowMonday = 9000 * 86400.0;
const Platform::Calendar activityIndexRowUtc("UTC");

struct RowSpec {
    std::string title{};
    std::string app{};
    std::optional<std::string> address{};
    std::optional<std::string> link{};
    std::int64_t count = 1;
    std::size_t days = 1;
    bool mention = false;
};

ActivityIndexRowModel rowModel(const RowSpec& spec) {
    ActivityIndex::Row row;
    row.item.card.id = spec.title;
    row.item.card.title = spec.title;
    row.item.card.app = spec.app;
    row.item.card.spans = {TimeRange(Instant(activityIndexRowMonday + 9 * activityIndexRowHour + 300), Instant(activityIndexRowMonday + 9 * activityIndexRowHour + 2400)),
                           TimeRange(Instant(activityIndexRowMonday + 14 * activityIndexRowHour), Instant(activityIndexRowMonday + 14 * activityIndexRowHour + 1800))};
    if (spec.link) row.item.card.link = Platform::Url::parse(*spec.link);
    row.item.address = spec.address;
    for (std::size_t day = 0; day < spec.days; ++day) row.item.days.push_back(Instant(activityIndexRowMonday + day * 86400.0));
    row.count = spec.count;
    row.seconds = 3900;
    return ActivityIndexRowModel::make(row, spec.mention, activityIndexRowUtc);
}

// A day card: the rows in a list of their own height, on the card's background.
class DayCard : public QWidget {
public:
    DayCard(const std::vector<RowSpec>& specs, std::shared_ptr<const LinkOpener> opener, int width = 560) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        list_ = new QListView;
        list_->setFrameShape(QFrame::NoFrame);
        list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setSelectionMode(QAbstractItemView::NoSelection);
        list_->setUniformItemSizes(false);
        model_ = new QStandardItemModel(this);
        for (const RowSpec& spec : specs) {
            auto* item = new QStandardItem;
            const ActivityIndexRowModel row = rowModel(spec);
            item->setData(QVariant::fromValue(row), ActivityIndexRowDelegate::rowRole);
            item->setData(QString::fromStdString(row.accessibleName), Qt::AccessibleTextRole);
            item->setData(QString::fromStdString(row.accessibleValue()), Qt::AccessibleDescriptionRole);
            model_->appendRow(item);
        }
        list_->setModel(model_);
        delegate_ = new ActivityIndexRowDelegate(*list_, std::move(opener), nullptr, nullptr);
        list_->setItemDelegate(delegate_);
        layout->addWidget(list_);
        const int inner = width - 24;
        list_->setFixedWidth(inner);
        int height = 0;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, inner, 0);
        for (int i = 0; i < model_->rowCount(); ++i) height += delegate_->sizeHint(option, model_->index(i, 0)).height();
        list_->setFixedHeight(height);
        QPalette colours = palette();
        colours.setColor(QPalette::Base, DiagnosisInk::card().resolve(PanelStyle::isDark(palette())));
        colours.setColor(QPalette::Window, DiagnosisInk::window().resolve(PanelStyle::isDark(palette())));
        setPalette(colours);
        setAutoFillBackground(true);
    }

    QListView& list() { return *list_; }
    ActivityIndexRowDelegate& delegate() { return *delegate_; }
    QModelIndex index(int row) const { return model_->index(row, 0); }
    ActivityIndexRowDelegate::Layout layoutOf(int row) const {
        return ActivityIndexRowDelegate::layout(model_->index(row, 0).data(ActivityIndexRowDelegate::rowRole)
                                                    .value<ActivityIndexRowModel>(),
                                                QRectF(list_->visualRect(model_->index(row, 0))));
    }

private:
    QListView* list_;
    QStandardItemModel* model_;
    ActivityIndexRowDelegate* delegate_;
};

const std::vector<RowSpec> dayRows = {
    {.title = "Quarterly plan — draft for the team review, with the numbers of the last three months",
     .app = "Safari", .address = "docs.example.com/plan", .link = "https://docs.example.com/plan", .count = 3},
    {.title = "main.cpp", .app = "Code", .address = "/home/me/tolvi/main.cpp", .link = "vscode://file/home/me/tolvi/main.cpp",
     .mention = true},
    {.title = "Standup notes", .app = "Notes", .days = 2},
    {.title = "GitHub", .app = "github.com", .address = "GitHub.com"},
};

TEST(ActivityIndexRowTests, LinkedAndUnlinkedRowsKeepTheirFiguresInOneColumn) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    const QRectF rect(0, 0, 520, 0);
    const ActivityIndexRowModel linked = rowModel({.title = "A", .app = "Safari", .link = "https://example.com"});
    const ActivityIndexRowModel unlinked = rowModel({.title = "A", .app = "Safari"});
    const auto withLink = ActivityIndexRowDelegate::layout(linked, rect);
    const auto without = ActivityIndexRowDelegate::layout(unlinked, rect);
    EXPECT_EQ(withLink.total, without.total);
    EXPECT_EQ(withLink.lastSeen, without.lastSeen);
    EXPECT_EQ(withLink.title, without.title);
    EXPECT_EQ(withLink.control.size(), QSizeF(20, 20));
    EXPECT_EQ(without.control.size(), QSizeF(16, 16));
    EXPECT_EQ(withLink.control.center().x(), without.control.center().x());
    EXPECT_DOUBLE_EQ(withLink.control.right(), 520 - 10);
    EXPECT_DOUBLE_EQ(withLink.control.top(), 8 + 1);
    EXPECT_DOUBLE_EQ(withLink.icon.left(), 10);
    EXPECT_EQ(withLink.icon.size(), QSizeF(20, 20));
    EXPECT_LE(withLink.total.right(), withLink.control.left() - 10);
    EXPECT_LE(withLink.title.right(), withLink.total.left() - 10);
}

TEST(ActivityIndexRowTests, TheSourceLineAndTagLineFollowTheRow) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    const QRectF rect(0, 0, 520, 0);
    const auto plain = ActivityIndexRowDelegate::layout(rowModel({.title = "A", .app = "github.com", .address = "GitHub.com"}), rect);
    EXPECT_TRUE(plain.address.isEmpty());
    EXPECT_TRUE(plain.tags.empty());
    EXPECT_FALSE(plain.visit.isEmpty());
    const auto tagged = ActivityIndexRowDelegate::layout(
        rowModel({.title = "A", .app = "Safari", .address = "example.com/a", .count = 3, .days = 2, .mention = true}), rect);
    EXPECT_GT(tagged.address.left(), tagged.source.right());
    ASSERT_EQ(tagged.tags.size(), 3u);
    EXPECT_TRUE(tagged.visit.isEmpty());
    for (std::size_t i = 1; i < tagged.tags.size(); ++i)
        EXPECT_DOUBLE_EQ(tagged.tags[i].left(), tagged.tags[i - 1].right() + 6);
    // A long title takes two lines, never more.
    const auto long_ = ActivityIndexRowDelegate::layout(rowModel({.title = std::string(400, 'x') + " y", .app = "Safari"}), rect);
    EXPECT_EQ(long_.titleLines, 2);
    EXPECT_GT(long_.height, plain.height);
}

TEST(ActivityIndexRowTests, ThePointerAnywhereInTheLinksAreaLightsIt) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ScriptedDesktop desktop;
    DayCard card(dayRows, desktop.opener());
    card.show();
    QCoreApplication::processEvents();
    QWidget* viewport = card.list().viewport();
    const QRectF control = card.layoutOf(0).control;
    const QPoint title = card.layoutOf(0).title.center().toPoint();
    const QColor accent = PanelStyle::accent(card.list().palette());
    const QColor secondary = PanelStyle::resolve(PanelInk::secondary(), card.list());

    const QPoint corners[] = {control.topLeft().toPoint(), QPoint(int(control.right()) - 1, int(control.top())),
                              QPoint(int(control.left()), int(control.bottom()) - 1),
                              QPoint(int(control.right()) - 1, int(control.bottom()) - 1)};
    for (const QPoint corner : corners) {
        QTest::mouseMove(viewport, title);
        EXPECT_EQ(card.delegate().hoveredRow(), QPersistentModelIndex(card.index(0)));
        EXPECT_FALSE(card.delegate().linkHovered());
        EXPECT_EQ(linkColor(card.list(), card.delegate().linkHovered()), secondary);
        QTest::mouseMove(viewport, corner);
        EXPECT_TRUE(card.delegate().linkHovered()) << corner.x() << "," << corner.y();
        EXPECT_EQ(linkColor(card.list(), card.delegate().linkHovered()), accent);
    }
    // An unlinked row's blank is no link.
    QTest::mouseMove(viewport, card.layoutOf(2).control.center().toPoint());
    EXPECT_EQ(card.delegate().hoveredRow(), QPersistentModelIndex(card.index(2)));
    EXPECT_FALSE(card.delegate().linkHovered());
    // Leaving the rows takes the highlight away.
    QTest::mouseMove(&card, QPoint(2, 2));
    EXPECT_FALSE(card.delegate().hoveredRow().isValid());
}

TEST(ActivityIndexRowTests, PressingTheLinkOpensItAndAFailureShowsTheAlert) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ScriptedDesktop desktop;
    DayCard card(dayRows, desktop.opener());
    card.show();
    QCoreApplication::processEvents();
    QWidget* viewport = card.list().viewport();
    const QPoint link = card.layoutOf(1).control.center().toPoint();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, link);
    EXPECT_EQ(desktop.handedOver, (std::vector<std::string>{"vscode://file/home/me/tolvi/main.cpp"}));
    std::vector<QMessageBox*> alerts;
    for (QMessageBox* box : card.findChildren<QMessageBox*>())
        if (box->isVisible()) alerts.push_back(box);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->windowTitle(), QStringLiteral("无法打开链接"));
    EXPECT_EQ(alerts[0]->text(), QStringLiteral("vscode://file/home/me/tolvi/main.cpp"));
    alerts[0]->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    desktop.answer = true;
    QTest::mouseClick(viewport, Qt::LeftButton, {}, link);
    EXPECT_EQ(desktop.handedOver.size(), 2u);
    for (QMessageBox* box : card.findChildren<QMessageBox*>()) EXPECT_FALSE(box->isVisible());

    // Pressing elsewhere in a row, or an unlinked row's blank, opens nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, card.layoutOf(1).title.center().toPoint());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, card.layoutOf(2).control.center().toPoint());
    EXPECT_EQ(desktop.handedOver.size(), 2u);
}

TEST(ActivityIndexRowTests, TooltipsComeFromTheRow) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ScriptedDesktop desktop;
    DayCard card(dayRows, desktop.opener());
    card.show();
    QCoreApplication::processEvents();
    const auto tipAt = [&](int row, const QPointF& point) -> QString {
        QStyleOptionViewItem option;
        option.rect = card.list().visualRect(card.index(row));
        QHelpEvent event(QEvent::ToolTip, point.toPoint(), card.list().viewport()->mapToGlobal(point.toPoint()));
        QToolTip::hideText();
        if (!card.delegate().helpEvent(&event, &card.list(), option, card.index(row))) return {};
        return QToolTip::text();
    };
    const auto row0 = card.layoutOf(0);
    EXPECT_EQ(tipAt(0, row0.tags.at(0).center()), QStringLiteral("3 个同名页面合并显示"));
    EXPECT_EQ(tipAt(0, row0.control.center()), QStringLiteral("打开链接\nhttps://docs.example.com/plan"));
    EXPECT_EQ(tipAt(0, row0.title.center()), QString::fromStdString(dayRows[0].title));
    EXPECT_EQ(tipAt(0, row0.address.center()), QStringLiteral("docs.example.com/plan"));
    EXPECT_EQ(tipAt(0, row0.total.center()), QString());
    const auto row1 = card.layoutOf(1);
    EXPECT_EQ(tipAt(1, row1.tags.at(0).center()), QString());  // "提到" has none
}

TEST(ActivityIndexRowTests, TheIconAndTheHoverBackgroundAreDrawnWhereTheRowPutsThem) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ScriptedDesktop desktop;
    DayCard card(dayRows, desktop.opener());
    card.show();
    QCoreApplication::processEvents();
    // The whole card is grabbed, so the rows are drawn inside another widget's drawing, as on screen.
    QWidget* viewport = card.list().viewport();
    const auto inCard = [&](const QRect& area) { return QRect(viewport->mapTo(&card, area.topLeft()), area.size()); };
    const auto inkIn = [](const QImage& image, const QRect& area, const QColor& background) {
        int inked = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != background) ++inked;
        return inked;
    };
    const QImage plain = card.grab().toImage();
    const QColor base = plain.pixelColor(inCard(QRect(0, 0, 1, 1)).topLeft());
    for (int row = 0; row < 2; ++row) {
        const QRect rowRect = card.list().visualRect(card.index(row));
        const QRect icon = card.layoutOf(row).icon.toRect();
        EXPECT_GT(inkIn(plain, inCard(icon), base), 0) << row;
        // Nothing in the padding left of the icon, nor above it.
        EXPECT_EQ(inkIn(plain, inCard(QRect(rowRect.left(), rowRect.top(), 9, rowRect.height())), base), 0) << row;
        EXPECT_EQ(inkIn(plain, inCard(QRect(icon.left(), rowRect.top(), icon.width(), 7)), base), 0) << row;
    }

    // Under the pointer the whole row takes the track colour at 0.4.
    QTest::mouseMove(viewport, card.layoutOf(1).title.center().toPoint());
    const QImage hovered = card.grab().toImage();
    const QRect second = inCard(card.list().visualRect(card.index(1)));
    const QRect first = inCard(card.list().visualRect(card.index(0)));
    EXPECT_NE(hovered.pixelColor(second.left() + 2, second.top() + 2), base);
    EXPECT_EQ(hovered.pixelColor(second.left() + 2, second.top() + 2),
              hovered.pixelColor(second.right() - 2, second.bottom() - 2));
    EXPECT_EQ(hovered.pixelColor(first.left() + 2, first.top() + 2), base);
    QTest::mouseMove(&card, QPoint(2, 2));
    EXPECT_EQ(card.grab().toImage().pixelColor(second.left() + 2, second.top() + 2), base);
}

TEST(ActivityIndexRowTests, ADayCardOfRowsRendersInEnglishAndChinese) {
    for (Language language : {Language::english, Language::simplifiedChinese}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        ScriptedDesktop desktop;
        const ::Testing::WidgetRender render = ::Testing::renderWidget(
            "MacHost", "ActivityIndexRows", language,
            [&]() -> std::unique_ptr<QWidget> { return std::make_unique<DayCard>(dayRows, desktop.opener()); });
        EXPECT_TRUE(render.complete()) << render.problems();
    }
}

}  // namespace
}  // namespace MacHost
