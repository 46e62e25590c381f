// The link button: its glyph's geometry, the failure alert and its lifetime, hover over the whole
// hit area, and the texts it gives to tooltips and accessibility.
#include "MacHost/Timeline/ActivityLinkButton.hpp"

#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Testing::ScriptedDesktop;
using Localization::Language;

void dropDeletedWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

std::vector<QMessageBox*> visibleAlerts(QWidget& owner) {
    std::vector<QMessageBox*> alerts;
    for (QMessageBox* box : owner.findChildren<QMessageBox*>())
        if (box->isVisible()) alerts.push_back(box);
    return alerts;
}

TEST(ActivityLinkGlyphTests, TheArrowHeadsCornerScalesWithTheFrame) {
    struct Case {
        QRectF frame;
        QPointF corner;
    };
    const Case cases[] = {
        {QRectF(0, 0, 14, 14), QPointF(12.25, 1.75)},
        {QRectF(0, 0, 28, 28), QPointF(24.5, 3.5)},
        {QRectF(3, 5, 14, 14), QPointF(15.25, 6.75)},
        {QRectF(0, 0, 16, 8), QPointF(14, 1)},
    };
    for (const Case& c : cases) {
        const QPainterPath path = ActivityLinkGlyph::path(c.frame);
        // Three open sub-paths; the head is the last: its start, the corner, its end.
        std::vector<int> starts;
        for (int i = 0; i < path.elementCount(); ++i)
            if (path.elementAt(i).isMoveTo()) starts.push_back(i);
        ASSERT_EQ(starts.size(), 3u);
        ASSERT_EQ(path.elementCount() - starts[2], 3);
        const QPointF corner = path.elementAt(starts[2] + 1);
        EXPECT_DOUBLE_EQ(corner.x(), c.corner.x()) << c.frame.width();
        EXPECT_DOUBLE_EQ(corner.y(), c.corner.y()) << c.frame.width();
        // The shaft ends at the same corner; the box stays open at the top right.
        EXPECT_EQ(QPointF(path.elementAt(starts[2] - 1)), corner);
        const double sx = c.frame.width() / 16;
        const double sy = c.frame.height() / 16;
        EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(c.frame.x() + 7 * sx, c.frame.y() + 3 * sy));
        EXPECT_EQ(QPointF(path.elementAt(starts[1] - 1)), QPointF(c.frame.x() + 13 * sx, c.frame.y() + 9 * sy));
    }
}

TEST(ActivityLinkGlyphTests, TheStrokeStaysInsideItsCentredFrame) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        ActivityLinkGlyph::draw(painter, QRectF(0, 0, 20, 20), Qt::black);
    }
    // The 14 × 14 frame starts at 3; with the pen's half width nothing reaches the outer 2 pixels.
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) continue;
            ++inked;
            EXPECT_TRUE(x >= 2 && x <= 17 && y >= 2 && y <= 17) << x << "," << y;
        }
    EXPECT_GT(inked, 0);
}

TEST(ActivityLinkButtonTests, TooltipAccessibilityAndSize) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ScriptedDesktop desktop;
    const ActivityLinkButton button(*Platform::Url::parse("vscode://file/a%20b"), "Quarterly plan", desktop.opener());
    EXPECT_EQ(button.size(), QSize(20, 20));
    EXPECT_EQ(button.toolTip(), QStringLiteral("打开链接\nvscode://file/a%20b"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("打开链接 · Quarterly plan"));
    EXPECT_EQ(button.objectName(), QStringLiteral("tolvi.activity.link"));
}

TEST(ActivityLinkButtonTests, AFailedOpenShowsTheAlertAndALaterSuccessLeavesNone) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ScriptedDesktop desktop;
    QWidget window;
    window.resize(100, 100);
    auto* button = new ActivityLinkButton(*Platform::Url::parse("obsidian://open?path=/a"), "Notes", desktop.opener(),
                                          &window);
    window.show();

    button->click();
    ASSERT_EQ(visibleAlerts(window).size(), 1u);
    QMessageBox* alert = visibleAlerts(window).front();
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("无法打开链接"));
    EXPECT_EQ(alert->text(), QStringLiteral("obsidian://open?path=/a"));
    EXPECT_TRUE(button->failed());
    // Pressing again while the alert is up keeps one alert.
    button->click();
    EXPECT_EQ(visibleAlerts(window).size(), 1u);

    // Dismissing clears the failure; a later success shows nothing.
    alert->button(QMessageBox::Ok)->click();
    dropDeletedWidgets();
    EXPECT_FALSE(button->failed());
    EXPECT_TRUE(visibleAlerts(window).empty());
    desktop.answer = true;
    button->click();
    dropDeletedWidgets();
    EXPECT_FALSE(button->failed());
    EXPECT_TRUE(visibleAlerts(window).empty());
    EXPECT_EQ(desktop.handedOver.size(), 3u);

    // A success while an alert is still up takes it away.
    desktop.answer = false;
    button->click();
    ASSERT_EQ(visibleAlerts(window).size(), 1u);
    desktop.answer = true;
    button->click();
    dropDeletedWidgets();
    EXPECT_FALSE(button->failed());
    EXPECT_TRUE(visibleAlerts(window).empty());
    EXPECT_EQ(button->alert(), nullptr);
}

TEST(ActivityLinkButtonTests, ThePointerAnywhereInTheAreaLightsTheGlyph) {
    ScriptedDesktop desktop;
    QWidget window;
    window.resize(60, 60);
    auto* button = new ActivityLinkButton(*Platform::Url::parse("https://example.com"), "Page", desktop.opener(), &window);
    button->move(20, 20);
    window.show();
    QCoreApplication::processEvents();
    const QColor accent = PanelStyle::accent(button->palette());
    const QColor secondary = PanelStyle::resolve(PanelInk::secondary(), *button);
    ASSERT_NE(accent, secondary);

    for (const QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19), QPoint(10, 10)}) {
        QTest::mouseMove(&window, QPoint(5, 5));
        EXPECT_FALSE(button->hovered());
        EXPECT_EQ(button->glyphColor(), secondary);
        QTest::mouseMove(&window, button->pos() + corner);
        EXPECT_TRUE(button->hovered()) << corner.x() << "," << corner.y();
        EXPECT_EQ(button->glyphColor(), accent);
    }
    QTest::mouseMove(&window, QPoint(41, 41));
    EXPECT_FALSE(button->hovered());
}

}  // namespace
}  // namespace MacHost
