#include "MacHost/Settings/SettingsControls.hpp"

#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace MacHost {
namespace {

void hover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

QColor pixelAt(QWidget& widget, QPoint point) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(point);
}

TEST(SettingsControlsTests, ChoiceCardFillAndBorderBySelectionAndHover) {
    struct Case {
        const char* name;
        bool selected;
        bool hovering;
        AdaptiveColor fill;
        AdaptiveColor border;
    };
    const Case cases[] = {
        {"selected", true, false, DiagnosisInk::progress().withOpacity(0.14), DiagnosisInk::progress()},
        {"selected under the pointer", true, true, DiagnosisInk::progress().withOpacity(0.14), DiagnosisInk::progress()},
        {"hovered", false, true, DiagnosisInk::card(), DiagnosisInk::ink().withOpacity(0.2)},
        {"neither", false, false, DiagnosisInk::card(), DiagnosisInk::cardLine()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choiceCardLook(c.selected, c.hovering), (ChoiceCardLook{c.fill, c.border}));
        ChoiceCard card(c.selected, 12);
        card.resize(80, 60);
        hover(card, c.hovering);
        EXPECT_EQ(card.hovering(), c.hovering);
        EXPECT_EQ(card.look(), (ChoiceCardLook{c.fill, c.border}));
    }
}

TEST(SettingsControlsTests, ChoiceCardHoverComesAndGoesWithThePointerAndSelectionIsTheCallers) {
    ChoiceCard card(false, 12);
    card.resize(80, 60);
    EXPECT_FALSE(card.hovering());
    hover(card, true);
    EXPECT_EQ(card.look().border, DiagnosisInk::ink().withOpacity(0.2));
    hover(card, false);
    EXPECT_EQ(card.look().border, DiagnosisInk::cardLine());
    // A click does not select: the caller does.
    QSignalSpy clicks(&card, &QAbstractButton::clicked);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(card.selected());
    card.setSelected(true);
    EXPECT_EQ(card.look().fill, DiagnosisInk::progress().withOpacity(0.14));
}

TEST(SettingsControlsTests, ChoiceCardCornersOutsideTheRoundedRectangleTakeNoClicks) {
    ChoiceCard card(false, 14);
    card.resize(80, 60);
    QSignalSpy clicks(&card, &QAbstractButton::clicked);
    // (QTest clicks the centre for the point (0, 0).)
    for (QPoint corner : {QPoint(1, 0), QPoint(79, 0), QPoint(0, 59), QPoint(79, 59), QPoint(2, 2)}) {
        QTest::mouseClick(&card, Qt::LeftButton, {}, corner);
    }
    EXPECT_EQ(clicks.count(), 0);
    for (QPoint inside : {QPoint(40, 30), QPoint(0, 30), QPoint(40, 0), QPoint(12, 12)}) {
        QTest::mouseClick(&card, Qt::LeftButton, {}, inside);
    }
    EXPECT_EQ(clicks.count(), 4);
}

TEST(SettingsControlsTests, ControlsRecolourWithTheAppearanceInPlace) {
    ChoiceCard card(true, 12);
    card.resize(80, 60);
    SettingsStepNumber step(QStringLiteral("2"));
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PanelStyle::forceDark(card, dark);
        PanelStyle::forceDark(step, dark);
        const QColor fill = pixelAt(card, QPoint(40, 6));
        const QColor expected = DiagnosisInk::progress().withOpacity(0.14).resolve(dark);
        EXPECT_NEAR(fill.alphaF(), expected.alphaF(), 0.02);
        EXPECT_NEAR(fill.redF(), expected.redF(), 0.03);
        EXPECT_NEAR(fill.greenF(), expected.greenF(), 0.03);
        const QColor disc = pixelAt(step, QPoint(4, 10));
        EXPECT_NEAR(disc.redF(), DiagnosisInk::chip().resolve(dark).redF(), 0.03);
    }
}

TEST(SettingsControlsTests, StepNumberStaysTwentyByTwentyAndUnread) {
    for (const char* text : {"1", "10", "128"}) {
        SCOPED_TRACE(text);
        SettingsStepNumber step(QString::fromUtf8(text));
        EXPECT_EQ(step.text(), QString::fromUtf8(text));
        EXPECT_EQ(step.sizeHint(), QSize(20, 20));
        EXPECT_EQ(step.minimumSize(), QSize(20, 20));
        EXPECT_EQ(step.maximumSize(), QSize(20, 20));
        EXPECT_TRUE(step.accessibleName().isEmpty());
    }
}

}  // namespace
}  // namespace MacHost
