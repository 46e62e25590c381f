#include "MacHost/Shell/PanelStyle.hpp"

#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Desktop/Appearance.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace MacHost {
namespace {

QPalette windowPalette(QColor window) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

class AppearanceScope {
public:
    explicit AppearanceScope(std::shared_ptr<Platform::Appearance> appearance) : saved_(PanelStyle::appearance()) {
        PanelStyle::setAppearance(std::move(appearance));
    }
    ~AppearanceScope() { PanelStyle::setAppearance(saved_); }

private:
    std::shared_ptr<Platform::Appearance> saved_;
};

TEST(PanelStyleTests, AdaptiveColoursTakeRedFromTheHighByteAndTheirSidesOpacity) {
    const AdaptiveColor color = PanelStyle::adaptive(0x123456, 0xABCDEF, 0.25, 0.75);
    EXPECT_EQ(color.resolve(false), QColor::fromRgbF(0x12 / 255.f, 0x34 / 255.f, 0x56 / 255.f, 0.25f));
    EXPECT_EQ(color.resolve(true), QColor::fromRgbF(0xAB / 255.f, 0xCD / 255.f, 0xEF / 255.f, 0.75f));
    EXPECT_EQ(PanelStyle::adaptive(0xFF123456, 0, 1, 1).resolve(false).rgb() & 0xFFFFFF, 0x123456u);
}

TEST(PanelStyleTests, DarkFollowsTheDesktopSchemeElseThePaletteWindow) {
    Platform::ManualExecutor executor;
    auto appearance =
        std::make_shared<Platform::ScriptedAppearance>(std::make_shared<Platform::ExecutorMainThread>(executor.executor()));
    AppearanceScope scope(appearance);
    struct Case {
        Platform::ColorScheme scheme;
        QColor window;
        bool dark;
    };
    const Case cases[] = {
        {Platform::ColorScheme::unknown, QColor(0x20, 0x20, 0x20), true},
        {Platform::ColorScheme::unknown, QColor(0xF0, 0xF0, 0xF0), false},
        {Platform::ColorScheme::dark, QColor(0xF0, 0xF0, 0xF0), true},
        {Platform::ColorScheme::light, QColor(0x20, 0x20, 0x20), false},
    };
    for (const Case& c : cases) {
        appearance->setColorScheme(c.scheme);
        executor.drain();
        EXPECT_EQ(PanelStyle::isDark(windowPalette(c.window)), c.dark) << static_cast<int>(c.scheme);
    }
    PanelStyle::setAppearance(nullptr);
    EXPECT_TRUE(PanelStyle::isDark(windowPalette(Qt::black)));
    EXPECT_FALSE(PanelStyle::isDark(windowPalette(Qt::white)));
}

TEST(PanelStyleTests, ASchemeChangeRepaintsEveryWidget) {
    class Counting : public QWidget {
    public:
        int paints = 0;
        bool drewDark = false;
        void paintEvent(QPaintEvent*) override {
            ++paints;
            drewDark = PanelStyle::isDark(palette());
        }
    };
    Platform::ManualExecutor executor;
    auto appearance =
        std::make_shared<Platform::ScriptedAppearance>(std::make_shared<Platform::ExecutorMainThread>(executor.executor()));
    appearance->setColorScheme(Platform::ColorScheme::light);
    executor.drain();
    AppearanceScope scope(appearance);
    Counting widget;
    widget.setPalette(windowPalette(Qt::white));
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(10, 10);
    widget.show();
    QApplication::processEvents();
    const int before = widget.paints;
    EXPECT_FALSE(widget.drewDark);
    appearance->setColorScheme(Platform::ColorScheme::dark);
    executor.drain();
    QApplication::processEvents();
    EXPECT_GT(widget.paints, before);
    EXPECT_TRUE(widget.drewDark);

    // A replaced appearance is no longer followed.
    PanelStyle::setAppearance(nullptr);
    EXPECT_EQ(static_cast<Platform::LocalNotificationCenter&>(appearance->center())
                  .observers(Platform::AppearanceNotification::colorSchemeChanged),
              0u);
}

TEST(PanelStyleTests, AccentIsThePalettesHighlight) {
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(PanelStyle::accent(palette), QColor(0x33, 0x66, 0x99));
}

TEST(PanelStyleTests, PanelTypeDefaultsToOnePointSixLinesAndSnapsToWholeLines) {
    EXPECT_EQ(panelType(12, QFont::Normal).lineHeight, 12 * 1.6);
    EXPECT_EQ(panelType(15, QFont::Normal).lineHeight, 24);
    EXPECT_EQ(panelType(13, QFont::DemiBold, 18).lineHeight, 18);
    EXPECT_EQ(panelType(13, QFont::DemiBold, 18).font.weight(), QFont::DemiBold);
    // The em is 13 points of the interface (device-independent pixels).
    EXPECT_EQ(QFontInfo(panelType(13, QFont::DemiBold, 18).font).pixelSize(), 13);
    EXPECT_EQ(QFontInfo(panelType(10, QFont::Medium, 14).font).pixelSize(), 10);

    const PanelType type = panelType(12, QFont::Normal, 18);
    const double natural = type.naturalHeight();
    ASSERT_GT(natural, 0);
    ASSERT_LT(natural, 18);
    EXPECT_DOUBLE_EQ(type.leading(), 18 - natural);
    // n lines laid out with the leading between them take n whole lines.
    for (int lines = 1; lines <= 3; ++lines)
        EXPECT_DOUBLE_EQ(type.boxHeight(lines * natural + (lines - 1) * type.leading()), 18.0 * lines) << lines;
    EXPECT_EQ(type.boxHeight(0), 0);

    // A line height below the natural one: no leading, still at least one whole line.
    const PanelType tight = panelType(20, QFont::Normal, 10);
    EXPECT_EQ(tight.leading(), 0);
    EXPECT_DOUBLE_EQ(tight.boxHeight(tight.naturalHeight()), 10 * std::max(std::round(tight.naturalHeight() / 10), 1.0));
    EXPECT_DOUBLE_EQ(tight.boxHeight(1), 10);
}

TEST(PanelStyleTests, PlainActionButtonTakesHoverAndBothDimWhilePressed) {
    for (bool prominent : {false, true}) {
        SCOPED_TRACE(prominent);
        PanelActionButton button(QStringLiteral("重试"), prominent);
        QPalette palette = button.palette();
        palette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
        palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0x99));
        palette.setColor(QPalette::Window, Qt::white);
        button.setPalette(palette);
        button.resize(button.sizeHint());
        button.setAttribute(Qt::WA_DontShowOnScreen);
        button.show();
        EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
        const QFontMetricsF metrics(panelType(11, QFont::Normal, 17.6).font);
        EXPECT_GE(button.sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("重试")) + (prominent ? 22 : 18));

        const QColor resting = prominent ? QColor(0x33, 0x66, 0x99) : QColor(0xFA, 0xFA, 0xFA);
        EXPECT_EQ(button.background(), resting);
        button.setAttribute(Qt::WA_UnderMouse, true);
        EXPECT_EQ(button.background(), prominent ? resting : PanelStyle::hover().resolve(false));
        button.setAttribute(Qt::WA_UnderMouse, false);
        EXPECT_EQ(button.opacity(), 1.0);
        button.setDown(true);
        EXPECT_EQ(button.opacity(), 0.75);
        button.setDown(false);

        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        EXPECT_EQ(clicks.count(), 1);
        // The rounded corner is outside the hit area.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(clicks.count(), 1);
    }
}

TEST(PanelStyleTests, RowButtonFillFollowsHoverAndPress) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* row = new PanelRowButton(8, &window);
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("一行")));
    row->setGeometry(0, 0, 200, 30);
    window.resize(220, 40);
    window.show();
    EXPECT_EQ(row->fill(), std::nullopt);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(row, &enter);
    row->setAttribute(Qt::WA_UnderMouse, true);
    ASSERT_TRUE(row->fill());
    EXPECT_EQ(*row->fill(), PanelStyle::hover().resolve(PanelStyle::isDark(row->palette())));
    row->setDown(true);
    ASSERT_TRUE(row->fill());
    QColor selected = PanelStyle::accent(row->palette());
    EXPECT_NEAR(row->fill()->alphaF(), 0.14 * selected.alphaF(), 0.01);
    EXPECT_EQ(row->fill()->rgb(), selected.rgb());
    row->setDown(false);
    row->setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_EQ(row->fill(), std::nullopt);

    QSignalSpy clicks(row, &QAbstractButton::clicked);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 15));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace MacHost
