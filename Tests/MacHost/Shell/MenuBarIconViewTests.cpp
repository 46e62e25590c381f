#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/MenuBarStatusView.hpp"
#include "MacHost/Shell/TrayMascot.hpp"

#include "MacHost/Composition/Avatar.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Session/LoginSession.hpp"
#include "Support/WidgetRender.hpp"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace MacHost {
namespace {

constexpr double frameStep = 1.0 / 60;
// A 36-point view drawn at pixel ratio 2: 4 pixels to a unit of the glyph box.
constexpr int viewSide = 36;
constexpr double pixelsPerUnit = 4;
// The space between the cells of a sheet, in points.
constexpr int cellGap = 6;

std::shared_ptr<Platform::VirtualClock> virtualClock() {
    return std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.uptime = 50});
}

// The desktop's scheme, named to the panels (and so to the mascot) while this lives.
struct Desktop {
    explicit Desktop(Platform::ColorScheme scheme) {
        appearance->setColorScheme(scheme);
        executor.drain();
        PanelStyle::setAppearance(appearance);
    }
    ~Desktop() { PanelStyle::setAppearance(nullptr); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::ExecutorMainThread> main =
        std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    Platform::LocalNotificationCenter lifecycle;
    std::shared_ptr<Platform::ScriptedAppearance> appearance = std::make_shared<Platform::ScriptedAppearance>(main);
};

const char* schemeName(Platform::ColorScheme scheme) { return scheme == Platform::ColorScheme::dark ? "dark" : "light"; }

// One review frame in a 36-point view, rendered at 72 pixels.
QImage renderOne(Desktop& desktop, Expression expression, TolviShape shape, const std::string& name) {
    const ::Testing::WidgetRender render =
        ::Testing::renderWidget("MacHost", name, Localization::Language::english, [&]() -> std::unique_ptr<QWidget> {
            auto view = std::make_unique<MenuBarIconView>(std::make_unique<ManualTimerSource>(), virtualClock());
            view->animator().observe(desktop.main, desktop.lifecycle, *desktop.appearance);
            view->resize(viewSide, viewSide);
            view->showReviewFrame(expression, AppTheme{shape, TolviColor::ink}, 0);
            return view;
        });
    EXPECT_TRUE(render.complete()) << render.problems();
    EXPECT_EQ(render.image.width(), viewSide * 2);
    return render.image;
}

// The pixel under a point of the y-down glyph box.
QColor menuBarIconViewAt(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x * pixelsPerUnit), static_cast<int>(y * pixelsPerUnit));
}

bool inked(const QImage& image, double x, double y) { return menuBarIconViewAt(image, x, y).alpha() > 200; }

// A point of an eye's own frame (y up) in the y-down glyph box.
Point eyePoint(const TolviEyeSample& eye, double x, double y) {
    return Avatar::webToQuartz.apply(eye.transform.apply({x, y}));
}

TEST(MenuBarIconViewRenders, EveryShapeAndExpressionInLightAndDark) {
    for (Platform::ColorScheme scheme : {Platform::ColorScheme::light, Platform::ColorScheme::dark}) {
        SCOPED_TRACE(schemeName(scheme));
        Desktop desktop(scheme);
        const ::Testing::WidgetRender render = ::Testing::renderWidget(
            "MacHost", std::string("MascotSheet.") + schemeName(scheme), Localization::Language::english,
            [&]() -> std::unique_ptr<QWidget> {
                auto sheet = std::make_unique<QWidget>();
                sheet->setAutoFillBackground(true);
                QPalette palette = sheet->palette();
                palette.setColor(QPalette::Window,
                                 scheme == Platform::ColorScheme::dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf2, 0xf2, 0xf2));
                sheet->setPalette(palette);
                auto* grid = new QGridLayout(sheet.get());
                grid->setContentsMargins(0, 0, 0, 0);
                grid->setSpacing(cellGap);
                for (std::size_t row = 0; row < allShapes.size(); ++row)
                    for (std::size_t column = 0; column < allExpressions.size(); ++column) {
                        auto* view = new MenuBarIconView(std::make_unique<ManualTimerSource>(), virtualClock());
                        view->animator().observe(desktop.main, desktop.lifecycle, *desktop.appearance);
                        view->setFixedSize(viewSide, viewSide);
                        view->showReviewFrame(allExpressions[column], AppTheme{allShapes[row], TolviColor::ink}, 0);
                        grid->addWidget(view, static_cast<int>(row), static_cast<int>(column));
                    }
                return sheet;
            });
        EXPECT_TRUE(render.complete()) << render.problems();
        // Every cell has ink, drawn in the scheme's colour.
        const QColor ink = mascotColor(AppTheme{}, QPalette());
        const int cell = (viewSide + cellGap) * 2;
        for (std::size_t row = 0; row < allShapes.size(); ++row)
            for (std::size_t column = 0; column < allExpressions.size(); ++column) {
                int inkedPixels = 0;
                for (int y = 0; y < viewSide * 2; ++y)
                    for (int x = 0; x < viewSide * 2; ++x) {
                        const QColor pixel = render.image.pixelColor(static_cast<int>(column) * cell + x,
                                                                     static_cast<int>(row) * cell + y);
                        if (pixel.rgb() == ink.rgb()) ++inkedPixels;
                    }
                EXPECT_GT(inkedPixels, 300) << text(allShapes[row]) << " " << text(allExpressions[column]);
            }
    }
}

TEST(MenuBarIconViewRenders, ProbesOfTheShapesAndEyes) {
    Desktop desktop(Platform::ColorScheme::light);

    const QImage frame = renderOne(desktop, Expression::idle, TolviShape::frame, "MascotProbe.frame");
    EXPECT_TRUE(inked(frame, 9, 2));
    EXPECT_FALSE(inked(frame, 9, 13));

    // The triangle's apex is at the top: its highest ink is narrower than its lowest.
    const QImage triangle = renderOne(desktop, Expression::idle, TolviShape::triangle, "MascotProbe.triangle");
    int top = -1, bottom = -1;
    for (int y = 0; y < triangle.height(); ++y)
        for (int x = 0; x < triangle.width(); ++x)
            if (triangle.pixelColor(x, y).alpha() > 200) {
                if (top < 0) top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    auto widthOfRow = [&](int y) {
        int count = 0;
        for (int x = 0; x < triangle.width(); ++x) count += triangle.pixelColor(x, y).alpha() > 200 ? 1 : 0;
        return count;
    };
    EXPECT_LT(widthOfRow(top + 2) * 3, widthOfRow(bottom - 2));
    EXPECT_LT(top, triangle.height() / 4);

    // The failed eyes are filled crosses: ink at both crossings.
    const QImage failed = renderOne(desktop, Expression::failed, TolviShape::round, "MascotProbe.failed");
    TolviMotion failedMotion;
    failedMotion.fullReset(Expression::failed);
    for (const TolviEyeSample& eye : failedMotion.sample(TolviShape::round, true).eyes) {
        ASSERT_TRUE(eye.cross);
        const Point centre = eyePoint(eye, 0, 0);
        EXPECT_TRUE(inked(failed, centre.x, centre.y)) << centre.x << ", " << centre.y;
    }

    // The absorbed brackets: each back towards the outside, open towards the middle.
    const QImage absorbed = renderOne(desktop, Expression::absorbed, TolviShape::round, "MascotProbe.absorbed");
    TolviMotion absorbedMotion;
    absorbedMotion.fullReset(Expression::absorbed);
    const TolviFrame absorbedFrame = absorbedMotion.sample(TolviShape::round, true);
    ASSERT_EQ(absorbedFrame.eyes.size(), 2u);
    for (const TolviEyeSample& eye : absorbedFrame.eyes) {
        SCOPED_TRACE(eye.right ? "right" : "left");
        const Point back = eyePoint(eye, eye.right ? 1.15 : -1.15, 0);
        const Point open = eyePoint(eye, eye.right ? -1.15 : 1.15, 0);
        EXPECT_TRUE(inked(absorbed, back.x, back.y));
        EXPECT_FALSE(inked(absorbed, open.x, open.y));
        // The back is further from the middle than the opening.
        EXPECT_GT(std::abs(back.x - 9), std::abs(open.x - 9));
    }
}

TEST(MenuBarIconViewRenders, InkTakesTheColourOfTheScheme) {
    struct Row {
        Platform::ColorScheme scheme;
        QColor window;  // the palette's, which counts only without a scheme
        Appearance appearance;
    };
    const Row rows[] = {
        {Platform::ColorScheme::dark, QColor(Qt::white), Appearance::dark},
        {Platform::ColorScheme::light, QColor(Qt::black), Appearance::light},
        {Platform::ColorScheme::unknown, QColor(0x20, 0x20, 0x20), Appearance::dark},
        {Platform::ColorScheme::unknown, QColor(0xee, 0xee, 0xee), Appearance::light},
    };
    const AppTheme ink{TolviShape::frame, TolviColor::ink};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.scheme));
        Desktop desktop(row.scheme);
        QPalette palette;
        palette.setColor(QPalette::Window, row.window);
        const Rgb expected = ink.visibleColor(row.appearance);
        const QColor color = mascotColor(ink, palette);
        EXPECT_NEAR(color.redF(), expected.red, 1e-4);
        EXPECT_NEAR(color.greenF(), expected.green, 1e-4);
        EXPECT_NEAR(color.blueF(), expected.blue, 1e-4);
    }

    // A change of scheme redraws the tray's icon.
    {
        Desktop desktop(Platform::ColorScheme::light);
        QSystemTrayIcon tray;
        TrayMascot mascot(tray, {.timer = std::make_unique<ManualTimerSource>(), .clock = virtualClock(),
                                 .trayAvailable = [] { return true; }});
        mascot.observe(desktop.lifecycle, *desktop.appearance);
        const long icons = mascot.iconsSet();
        const QColor lightInk = tray.icon().pixmap(QSize(44, 44)).toImage().pixelColor(22, 4);
        desktop.appearance->setColorScheme(Platform::ColorScheme::dark);
        desktop.executor.drain();
        EXPECT_EQ(mascot.iconsSet(), icons + 1);
        EXPECT_NE(tray.icon().pixmap(QSize(44, 44)).toImage().pixelColor(22, 4), lightInk);
    }

    Desktop desktop(Platform::ColorScheme::dark);
    const QImage dark = renderOne(desktop, Expression::idle, TolviShape::frame, "MascotProbe.frame.dark");
    const QColor stroke = menuBarIconViewAt(dark, 9, 2);
    EXPECT_EQ(stroke.alpha(), 255);
    EXPECT_EQ(stroke.rgb(), QColor(125, 125, 126).rgb());
}

TEST(MenuBarIconView, GatesOnBeingShown) {
    auto source = std::make_unique<ManualTimerSource>();
    ManualTimerSource& timer = *source;
    auto clock = virtualClock();
    MenuBarIconView view(std::move(source), clock);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(18, 18);
    EXPECT_FALSE(timer.pending());
    TolviMotion idle;
    EXPECT_EQ(view.animator().frame(), idle.sample(TolviShape::frame, false));

    view.show();
    ASSERT_TRUE(timer.pending());
    EXPECT_DOUBLE_EQ(timer.pending()->seconds, frameStep);
    clock->advance(frameStep);
    EXPECT_TRUE(timer.fire());
    EXPECT_TRUE(timer.pending());

    view.hide();
    EXPECT_FALSE(timer.pending());
    view.show();
    EXPECT_TRUE(timer.pending());
    view.setAnimationAllowed(false);
    EXPECT_FALSE(timer.pending());
}

TEST(MenuBarIconView, SessionNotificationsFromAnotherThreadGateOnTheGuiThread) {
    auto source = std::make_unique<ManualTimerSource>();
    ManualTimerSource& timer = *source;
    Platform::LocalNotificationCenter lifecycle;
    Desktop desktop(Platform::ColorScheme::light);
    {
        MenuBarIconView view(std::move(source), virtualClock());
        view.observe(lifecycle, *desktop.appearance);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        ASSERT_TRUE(timer.pending());

        std::thread bus([&] { lifecycle.post(Platform::SessionNotification::sessionDidResignActive); });
        bus.join();
        EXPECT_TRUE(timer.pending());  // not before the GUI loop runs
        for (int round = 0; round < 10 && timer.pending(); ++round) QCoreApplication::processEvents();
        EXPECT_FALSE(timer.pending());

        // Queued behind the view's end: dropped, as the view is gone.
        lifecycle.post(Platform::SessionNotification::sessionDidBecomeActive);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(lifecycle.observers(Platform::SessionNotification::sessionDidBecomeActive), 0u);
}

TEST(MenuBarStatusView, UpdateKeepsEighteenWideForEveryThemeAndState) {
    MenuBarStatusView status(std::make_unique<ManualTimerSource>(), virtualClock());
    status.setAttribute(Qt::WA_DontShowOnScreen);
    status.resize(40, 24);
    status.show();
    for (TolviShape shape : allShapes)
        for (TolviColor color : allColors)
            for (Expression expression : allExpressions) {
                EXPECT_EQ(status.update(AppTheme{shape, color}, expression), 18);
                EXPECT_EQ(status.width(), 18);
                EXPECT_EQ(status.height(), 24);
                EXPECT_EQ(status.icon().animator().theme(), (AppTheme{shape, color}));
                EXPECT_EQ(status.icon().animator().motion().state, expression);
            }
    EXPECT_EQ(status.icon().geometry(), QRect(0, 3, 18, 18));
    status.resize(18, 30);
    EXPECT_EQ(status.icon().geometry(), QRect(0, 6, 18, 18));
}

// The images of `icon`, one for each of its sizes, pixel for pixel.
std::vector<QImage> iconImages(const QIcon& icon) {
    std::vector<QImage> images;
    for (const QSize& size : icon.availableSizes()) images.push_back(icon.pixmap(size, 1.0).toImage());
    return images;
}

// The tray's images of `frame` as MascotPicture::paint draws them, each in one go.
std::vector<QImage> pictureImages(const AppTheme& theme, const TolviFrame& frame, const QColor& color,
                                  double ratio = 1) {
    MascotPicture picture;
    std::vector<QImage> images;
    for (int side : TrayMascot::sizes) {
        const int pixels = static_cast<int>(std::lround(side * ratio));
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            picture.paint(painter, QRectF(0, 0, pixels / ratio, pixels / ratio), theme, frame, color);
        }
        images.push_back(image);
    }
    return images;
}

// The images the tray should show for the mascot's frame on show.
std::vector<QImage> trayImages(TrayMascot& mascot) {
    const MascotAnimator& animator = mascot.animator();
    return pictureImages(animator.theme(), animator.frame(), mascotColor(animator.theme(), QGuiApplication::palette()));
}

TEST(TrayMascot, SetsAnIconOnlyForADrawnFrameThatChangesThePicture) {
    QSystemTrayIcon tray;
    auto source = std::make_unique<ManualTimerSource>();
    ManualTimerSource& timer = *source;
    auto clock = virtualClock();
    TrayMascot mascot(tray, {.timer = std::move(source), .clock = clock, .trayAvailable = [] { return true; }});
    EXPECT_EQ(mascot.iconsSet(), 1);  // the still first picture
    EXPECT_EQ(mascot.framesDrawn(), 1);
    EXPECT_FALSE(timer.pending());
    const QList<QSize> sizes = tray.icon().availableSizes();
    for (int side : TrayMascot::sizes) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;

    mascot.setVisible(true);
    ASSERT_TRUE(timer.pending());
    EXPECT_TRUE(tray.isVisible());
    // Five seconds of idle: each tick draws its frame when the frame changed and nothing otherwise; a
    // drawn frame sets an icon exactly when its picture differs from the one on show, and the tray
    // always shows the picture of the frame on show.
    int quiet = 0, drawn = 0;
    while (clock->uptime() < 55) {
        const TolviFrame before = mascot.animator().frame();
        const long frames = mascot.framesDrawn();
        const long icons = mascot.iconsSet();
        const std::vector<QImage> shown = iconImages(tray.icon());
        clock->advance(timer.pending()->seconds);
        ASSERT_TRUE(timer.fire());
        const bool changed = !(mascot.animator().frame() == before);
        EXPECT_EQ(mascot.framesDrawn() - frames, changed ? 1 : 0);
        const std::vector<QImage> now = iconImages(tray.icon());
        EXPECT_EQ(mascot.iconsSet() - icons, now != shown ? 1 : 0);
        EXPECT_EQ(now, trayImages(mascot));
        (changed ? drawn : quiet) += 1;
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(quiet, 0);

    // Hidden: one still picture, no timer.
    const long frames = mascot.framesDrawn();
    mascot.setVisible(false);
    EXPECT_FALSE(timer.pending());
    EXPECT_EQ(mascot.framesDrawn(), frames + 1);
    EXPECT_EQ(iconImages(tray.icon()), trayImages(mascot));

    // A palette change that leaves the mascot's colour as it was redraws the same picture: no icon.
    const QPalette palette = QGuiApplication::palette();
    QPalette tinted = palette;
    tinted.setColor(QPalette::ToolTipText, palette.color(QPalette::ToolTipText) == Qt::red ? Qt::blue : Qt::red);
    const long icons = mascot.iconsSet();
    QGuiApplication::setPalette(tinted);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(mascot.framesDrawn(), frames + 2);
    EXPECT_EQ(mascot.iconsSet(), icons);
    QGuiApplication::setPalette(palette);
}

TEST(TrayMascot, PainterGivesNoIconForThePictureOnShow) {
    const AppTheme theme{TolviShape::frame, TolviColor::ink};
    const TolviFrame frame = TolviMotion{}.sample(TolviShape::frame, false);
    MascotPicture picture;
    TrayIconPainter painter;
    // Each colour makes a picture of its own.
    const auto paint = [&](int red, double ratio = 1) {
        return painter.paint(picture, theme, frame, QColor(red, 0, 0), ratio);
    };

    const std::optional<QIcon> first = paint(0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(paint(0));
    const std::optional<QIcon> second = paint(1);
    ASSERT_TRUE(second);
    EXPECT_NE(iconImages(*second), iconImages(*first));
    EXPECT_FALSE(paint(1));
    const std::optional<QIcon> back = paint(0);
    ASSERT_TRUE(back);
    EXPECT_EQ(iconImages(*back), iconImages(*first));
    // Another pixel ratio is another picture.
    const std::optional<QIcon> sharp = paint(0, 2);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->availableSizes(), (QList<QSize>{{32, 32}, {44, 44}, {64, 64}, {88, 88}}));
    EXPECT_FALSE(paint(0, 2));
    EXPECT_TRUE(paint(0));
}

// Frame after frame, through changes of shape, colour and pixel ratio, the painter's icons hold what
// MascotPicture::paint draws.
TEST(TrayMascot, PainterPaintsWhatThePicturePaints) {
    MascotPicture picture;
    TrayIconPainter painter;
    std::vector<QImage> shown;
    for (TolviShape shape : allShapes)
        for (Expression expression : allExpressions)
            for (double ratio : {1.0, 2.0})
                for (const QColor& color : {QColor(30, 30, 30), QColor(200, 120, 20)}) {
                    SCOPED_TRACE(::testing::Message() << static_cast<int>(shape) << " " << static_cast<int>(expression)
                                                      << " " << ratio << " " << color.name().toStdString());
                    const AppTheme theme{shape, TolviColor::ink};
                    TolviMotion motion;
                    motion.fullReset(expression);
                    for (double step : {0.0, 0.7, 0.6}) {
                        motion.advance(step);
                        const TolviFrame frame = motion.sample(shape, true);
                        if (const std::optional<QIcon> icon = painter.paint(picture, theme, frame, color, ratio))
                            shown = iconImages(*icon);
                        EXPECT_EQ(shown, pictureImages(theme, frame, color, ratio));
                    }
                }
}

// The painter's icons hand out the same pixmaps, and paint the same pixels, as a QIcon made of their
// images with addPixmap, for every size, pixel ratio and mode.
TEST(TrayMascot, PainterIconsLookAsQtIconsOfTheirImages) {
    const AppTheme theme{TolviShape::cloud, TolviColor::blue};
    TolviMotion motion;
    motion.fullReset(Expression::failed);
    const TolviFrame frame = motion.sample(TolviShape::cloud, true);
    const QList<QSize> requests{{1, 1},   {8, 8},   {15, 15}, {16, 16}, {17, 17}, {22, 22}, {23, 23},
                                {24, 24}, {32, 32}, {33, 33}, {44, 44}, {48, 48}, {64, 64}, {88, 88},
                                {100, 100}, {22, 16}, {16, 40}};
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        MascotPicture picture;
        TrayIconPainter painter;
        const std::optional<QIcon> icon = painter.paint(picture, theme, frame, QColor(20, 90, 200), ratio);
        ASSERT_TRUE(icon);
        QIcon qt;
        for (const QSize& size : icon->availableSizes()) {
            QPixmap pixmap = icon->pixmap(size, 1.0);
            pixmap.setDevicePixelRatio(ratio);
            qt.addPixmap(pixmap);
        }
        EXPECT_EQ(icon->availableSizes(), qt.availableSizes());
        EXPECT_EQ(icon->availableSizes(QIcon::Disabled), qt.availableSizes(QIcon::Disabled));
        EXPECT_FALSE(icon->isNull());

        for (const QSize& size : requests)
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled, QIcon::Selected})
                for (double display : {1.0, 1.5, 2.0}) {
                    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height() << " mode " << mode
                                                    << " at " << display);
                    EXPECT_EQ(icon->actualSize(size, mode), qt.actualSize(size, mode));
                    const QPixmap ours = icon->pixmap(size, display, mode);
                    const QPixmap theirs = qt.pixmap(size, display, mode);
                    EXPECT_EQ(ours.devicePixelRatio(), theirs.devicePixelRatio());
                    EXPECT_EQ(ours.toImage(), theirs.toImage());

                    QImage oursPainted(QSize(120, 120) * display, QImage::Format_ARGB32_Premultiplied);
                    oursPainted.setDevicePixelRatio(display);
                    oursPainted.fill(Qt::transparent);
                    QImage theirsPainted = oursPainted;
                    {
                        QPainter painter(&oursPainted);
                        icon->paint(&painter, QRect(QPoint(3, 5), size), Qt::AlignCenter, mode);
                    }
                    {
                        QPainter painter(&theirsPainted);
                        qt.paint(&painter, QRect(QPoint(3, 5), size), Qt::AlignCenter, mode);
                    }
                    EXPECT_EQ(oursPainted, theirsPainted);
                }
    }
}

TEST(TrayMascot, AnUnavailableTrayNeverAnimates) {
    QSystemTrayIcon tray;
    auto source = std::make_unique<ManualTimerSource>();
    ManualTimerSource& timer = *source;
    TrayMascot mascot(tray, {.timer = std::move(source), .clock = virtualClock(), .trayAvailable = [] { return false; }});
    mascot.setVisible(true);
    EXPECT_FALSE(timer.pending());
    EXPECT_FALSE(tray.icon().isNull());
}

}  // namespace
}  // namespace MacHost
