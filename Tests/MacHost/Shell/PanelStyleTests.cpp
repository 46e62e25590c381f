#include "MacHost/Shell/PanelStyle.hpp"

#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Desktop/Appearance.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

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

// A line metric that the test decides, restored to the real one at the end.
class InjectedLineMetric {
public:
    explicit InjectedLineMetric(PanelLineMetrics::Measure measure) { PanelLineMetrics::setMeasure(std::move(measure)); }
    ~InjectedLineMetric() { PanelLineMetrics::setMeasure(nullptr); }
    InjectedLineMetric(const InjectedLineMetric&) = delete;
    InjectedLineMetric& operator=(const InjectedLineMetric&) = delete;
};

TEST(PanelStyleTests, PanelColoursInLightAndDark) {
    Platform::ManualExecutor executor;
    auto appearance =
        std::make_shared<Platform::ScriptedAppearance>(std::make_shared<Platform::ExecutorMainThread>(executor.executor()));
    AppearanceScope scope(appearance);
    struct Case {
        const char* name;
        const AdaptiveColor& color;
        QColor light;
        QColor dark;
    };
    const Case cases[] = {
        {"line", PanelStyle::line(), QColor::fromRgbF(0, 0, 0, 22.f / 255), QColor::fromRgbF(1, 1, 1, 32.f / 255)},
        {"hover", PanelStyle::hover(), QColor::fromRgbF(0, 0, 0, 6.f / 255), QColor::fromRgbF(1, 1, 1, 9.f / 255)},
        {"primary", PanelInk::primary(), QColor(36, 36, 38), QColor(240, 240, 242)},
        {"secondary", PanelInk::secondary(), QColor(104, 104, 109), QColor(179, 179, 186)},
    };
    QWidget widget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appearance->setColorScheme(Platform::ColorScheme::light);
        executor.drain();
        EXPECT_EQ(PanelStyle::resolve(c.color, widget).rgba(), c.light.rgba());
        appearance->setColorScheme(Platform::ColorScheme::dark);
        executor.drain();
        EXPECT_EQ(PanelStyle::resolve(c.color, widget).rgba(), c.dark.rgba());
        // A scheme the desktop does not name, on a light palette: the light value.
        appearance->setColorScheme(Platform::ColorScheme::unknown);
        executor.drain();
        widget.setPalette(windowPalette(QColor(0xEC, 0xEC, 0xEC)));
        EXPECT_EQ(PanelStyle::resolve(c.color, widget).rgba(), c.light.rgba());
    }
}

TEST(PanelStyleTests, AccentRolesComeFromThePalette) {
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0x99));
    palette.setColor(QPalette::HighlightedText, QColor(0xFE, 0xFD, 0xFC));
    palette.setColor(QPalette::Base, QColor(0xF8, 0xF8, 0xF8));
    EXPECT_EQ(PanelStyle::onAccent(palette), QColor(0xFE, 0xFD, 0xFC));
    EXPECT_EQ(PanelStyle::paper(palette), QColor(0xF8, 0xF8, 0xF8));
    const QColor selected = PanelStyle::selected(palette);
    EXPECT_EQ(selected.rgb(), QColor(0x33, 0x66, 0x99).rgb());
    EXPECT_NEAR(selected.alphaF(), 0.14, 0.005);
}

TEST(PanelStyleTests, AForcedSchemeHoldsForDescendantsWhateverTheDesktopSays) {
    Platform::ManualExecutor executor;
    auto appearance =
        std::make_shared<Platform::ScriptedAppearance>(std::make_shared<Platform::ExecutorMainThread>(executor.executor()));
    AppearanceScope scope(appearance);
    QWidget outer;
    auto* inner = new QWidget(&outer);
    auto* leaf = new QWidget(inner);
    for (auto scheme : {Platform::ColorScheme::light, Platform::ColorScheme::dark}) {
        appearance->setColorScheme(scheme);
        executor.drain();
        const bool desktopDark = scheme == Platform::ColorScheme::dark;
        PanelStyle::forceDark(*inner, true);
        EXPECT_TRUE(PanelStyle::isDark(*leaf));
        EXPECT_EQ(PanelStyle::isDark(outer), desktopDark);
        // The nearest forced ancestor wins.
        PanelStyle::forceDark(outer, true);
        PanelStyle::forceDark(*inner, false);
        EXPECT_FALSE(PanelStyle::isDark(*leaf));
        PanelStyle::forceDark(*inner, std::nullopt);
        EXPECT_TRUE(PanelStyle::isDark(*leaf));
        PanelStyle::forceDark(outer, std::nullopt);
        EXPECT_EQ(PanelStyle::isDark(*leaf), desktopDark);
    }
}

TEST(PanelStyleTests, LineBoxesHoldWholeLines) {
    struct Case {
        const char* name;
        double height;
        double lineHeight;
        double leading;
        double box;
    };
    const Case cases[] = {
        // Three lines of a 15-point natural line at line height 18: 3 × 15 + 2 × 3.
        {"three lines", 51, 18, 3, 54},
        {"one line", 15, 18, 3, 18},
        // Below the natural height no leading is added; still a whole multiple, at least one line.
        {"tight", 20, 10, 0, 20},
        {"tight, less than a line", 4, 10, 0, 10},
        // Halves go away from zero: 2.5 lines are 3.
        {"half", 25, 10, 0, 30},
        {"just under half", 24.9, 10, 0, 20},
        {"empty", 0, 18, 3, 0},
        {"negative", -2, 18, 3, -2},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(lineBoxHeight(c.height, c.lineHeight, c.leading), c.box) << c.name;
    EXPECT_DOUBLE_EQ(lineBoxOffset(54, 51), 1.5);
}

TEST(PanelStyleTests, PanelTypeUsesTheMeasuredLineOncePerSizeAndWeight) {
    std::vector<std::pair<double, QFont::Weight>> asked;
    InjectedLineMetric metric([&](double size, QFont::Weight weight) {
        asked.emplace_back(size, weight);
        return weight == QFont::Bold ? 30.0 : 15.0;
    });
    EXPECT_EQ(panelType(12, QFont::Normal).lineHeight, 19.200000000000003);
    EXPECT_EQ(panelType(11, QFont::Normal).lineHeight, 11 * 1.6);
    EXPECT_EQ(panelType(15, QFont::Normal).lineHeight, 24);

    const PanelType type = panelType(12, QFont::Normal, 18);
    EXPECT_EQ(type.naturalHeight(), 15);
    EXPECT_EQ(type.leading(), 3);
    EXPECT_EQ(type.boxHeight(3 * 15 + 2 * 3), 54);
    EXPECT_EQ(panelType(12, QFont::Normal, 18).naturalHeight(), 15);
    EXPECT_EQ(panelType(12, QFont::Bold, 18).leading(), 0);
    EXPECT_EQ(panelType(12, QFont::Bold, 18).boxHeight(30), 36);
    EXPECT_EQ(panelType(12, QFont::Bold, 18).boxHeight(0), 0);
    // Each size and weight is measured once.
    EXPECT_EQ(asked, (std::vector<std::pair<double, QFont::Weight>>{{12, QFont::Normal}, {12, QFont::Bold}}));
    EXPECT_EQ(PanelLineMetrics::cached(), 2u);
}

TEST(PanelStyleTests, TheMeasuredLineCoversTheIdeographAndTheDescender) {
    PanelLineMetrics::setMeasure(nullptr);
    for (double size : {11.0, 13.0, 17.0}) {
        const PanelType type = panelType(size, QFont::Normal);
        const QFontMetricsF latin(type.font);
        EXPECT_GE(type.naturalHeight(), latin.ascent() + latin.descent() - 0.01) << size;
        EXPECT_LT(type.naturalHeight(), 2.5 * size) << size;
        EXPECT_EQ(PanelLineMetrics::height(size, QFont::Normal), type.naturalHeight());
    }
}

TEST(PanelStyleTests, ALineBoxCentresItsChildAndKeepsItsBaseline) {
    PanelLineBox empty(18, 3);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));

    QWidget row;
    row.setAttribute(Qt::WA_DontShowOnScreen);
    auto* box = new PanelLineBox(18, 3, &row);
    auto* child = new QWidget;
    child->setFixedSize(40, 51);
    box->setChild(child);
    // A second child is ignored.
    auto* extra = new QWidget;
    box->setChild(extra);
    EXPECT_EQ(box->child(), child);
    delete extra;
    EXPECT_EQ(box->sizeHint(), QSize(40, 54));
    box->setGeometry(0, 0, 40, 54);
    row.resize(100, 60);
    row.show();
    // Centred: 1.5 points above and below, on whole pixels.
    EXPECT_NEAR(child->geometry().top(), 1.5, 0.5);
    EXPECT_EQ(child->height(), 51);

    // A text placed beside the box at the box's first baseline lines up with the boxed text.
    const QFontMetricsF metrics(panelType(12, QFont::Normal).font);
    const double boxedBaseline = box->baseline(metrics.ascent());
    EXPECT_DOUBLE_EQ(boxedBaseline, metrics.ascent() + 1.5);
    EXPECT_NEAR(child->geometry().top() + metrics.ascent(), boxedBaseline, 0.5);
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
    EXPECT_EQ(row->foreground(), PanelStyle::resolve(PanelInk::primary(), *row));
    row->setDown(false);
    row->setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_EQ(row->fill(), std::nullopt);

    QSignalSpy clicks(row, &QAbstractButton::clicked);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 15));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(PanelStyleTests, HoverFillsAndInkOfRowsAndMenuRows) {
    QWidget widget;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0x99));
    palette.setColor(QPalette::HighlightedText, QColor(0xFE, 0xFE, 0xFE));
    widget.setPalette(palette);
    const QColor accent(0x33, 0x66, 0x99);
    const QColor onAccent(0xFE, 0xFE, 0xFE);
    const QColor hover = PanelStyle::hover().resolve(false);
    const QColor selected = PanelStyle::selected(palette);
    const QColor primary = PanelInk::primary().resolve(false);
    struct Case {
        bool menu;
        bool hovering;
        bool pressed;
        std::optional<QColor> fill;
        QColor ink;
    };
    const Case cases[] = {
        {false, false, false, std::nullopt, primary},
        {false, true, false, hover, primary},
        {false, false, true, selected, primary},
        // Pressed under the pointer: the selection, not the hover.
        {false, true, true, selected, primary},
        {true, false, false, std::nullopt, primary},
        {true, true, false, accent, onAccent},
        {true, false, true, accent, onAccent},
        {true, true, true, accent, onAccent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "menu " << c.menu << " hovering " << c.hovering << " pressed " << c.pressed);
        EXPECT_EQ(PanelHover::background(widget, c.menu, c.hovering, c.pressed), c.fill);
        EXPECT_EQ(PanelHover::foreground(widget, c.menu, c.hovering, c.pressed), c.ink);
    }
}

TEST(PanelStyleTests, AMenuRowTurnsItsTextToOnAccentUnderThePointer) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::HighlightedText, QColor(0xFE, 0xFE, 0xFE));
    window.setPalette(palette);
    auto* row = new PanelRowButton(6, &window, true);
    auto* label = new QLabel(QStringLiteral("设置…"));
    (new QHBoxLayout(row))->addWidget(label);
    row->setGeometry(0, 0, 200, 30);
    window.resize(220, 40);
    window.show();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), PanelInk::primary().resolve(false));
    row->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(row, &enter);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xFE, 0xFE, 0xFE));
    row->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(row, &leave);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), PanelInk::primary().resolve(false));
}

TEST(PanelStyleTests, RowTextFollowsANewDesktopScheme) {
    Platform::ManualExecutor executor;
    auto appearance =
        std::make_shared<Platform::ScriptedAppearance>(std::make_shared<Platform::ExecutorMainThread>(executor.executor()));
    appearance->setColorScheme(Platform::ColorScheme::light);
    executor.drain();
    AppearanceScope scope(appearance);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* row = new PanelRowButton(6, &window);
    auto* label = new QLabel(QStringLiteral("一行"));
    (new QHBoxLayout(row))->addWidget(label);
    row->setGeometry(0, 0, 200, 30);
    window.resize(220, 40);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), PanelInk::primary().resolve(false));
    appearance->setColorScheme(Platform::ColorScheme::dark);
    executor.drain();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), PanelInk::primary().resolve(true));
}

QImage renderAt2x(QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(PanelStyleTests, CloseGlyphIsTwoStrokesInATenPointSquare) {
    CloseGlyph glyph;
    EXPECT_EQ(glyph.size(), QSize(10, 10));
    EXPECT_EQ(glyph.sizeHint(), QSize(10, 10));
    const QPainterPath path = CloseGlyph::path();
    ASSERT_EQ(path.elementCount(), 4);
    const QPointF points[] = {{1.5, 1.5}, {8.5, 8.5}, {8.5, 1.5}, {1.5, 8.5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QPointF(path.elementAt(i)), points[i]) << i;
        EXPECT_EQ(path.elementAt(i).isMoveTo(), i % 2 == 0) << i;
    }
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    glyph.setPalette(palette);
    const QImage image = renderAt2x(glyph);
    auto inked = [&](double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)).alpha() > 128; };
    // Both diagonals, the crossing, and nothing between the arms.
    EXPECT_TRUE(inked(2.5, 2.5));
    EXPECT_TRUE(inked(7.5, 2.5));
    EXPECT_TRUE(inked(2.5, 7.5));
    EXPECT_TRUE(inked(7.5, 7.5));
    EXPECT_TRUE(inked(5, 5));
    EXPECT_FALSE(inked(5, 1.5));
    EXPECT_FALSE(inked(1.5, 5));
    EXPECT_FALSE(inked(0.2, 0.2));
}

TEST(PanelStyleTests, RuleIsOnePointOfLineColourAcrossTheWidth) {
    QWidget holder;
    holder.setPalette(windowPalette(Qt::white));
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* rule = new PanelRule;
    layout->addWidget(rule);
    layout->addStretch();
    holder.resize(240, 50);
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.show();
    EXPECT_EQ(rule->height(), 1);
    EXPECT_EQ(rule->width(), 240);
    const QImage image = renderAt2x(*rule);
    EXPECT_EQ(image.pixelColor(100, 1).rgba(), PanelStyle::line().resolve(false).rgba());
}

TEST(PanelStyleTests, SurfaceFollowsTheApplicationAccent) {
    const QPalette saved = QApplication::palette();
    QPalette first = saved;
    first.setColor(QPalette::Highlight, QColor(0x11, 0x77, 0xDD));
    QApplication::setPalette(first);
    auto* content = new QWidget;
    PanelSurface surface(content);
    EXPECT_EQ(surface.accent(), QColor(0x11, 0x77, 0xDD));
    QPalette second = saved;
    second.setColor(QPalette::Highlight, QColor(0xCC, 0x33, 0x55));
    QApplication::setPalette(second);
    EXPECT_EQ(surface.accent(), QColor(0xCC, 0x33, 0x55));
    EXPECT_EQ(PanelStyle::accent(content->palette()), QColor(0xCC, 0x33, 0x55));
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace MacHost
