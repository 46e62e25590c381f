#include "MacHost/Shell/PanelMascot.hpp"

#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/MenuBarStatusView.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Desktop/Appearance.hpp"
#include "Platform/Session/LoginSession.hpp"
#include "Localization/Localized.hpp"
#include "Support/WidgetRender.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace MacHost {
namespace {

std::shared_ptr<Platform::VirtualClock> panelMascotVirtualClock() {
    return std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.uptime = 50});
}

// A timer that remembers every arming, even one dropped at once.
class CountingTimer final : public MascotTimerSource {
public:
    explicit CountingTimer(int& arms) : arms_(arms) {}
    void setHandler(std::function<void()>) override {}
    void arm(double, double) override { ++arms_; }
    void disarm() override {}

private:
    int& arms_;
};

struct PanelMascotDesktop {
    explicit PanelMascotDesktop(Platform::ColorScheme scheme) {
        appearance->setColorScheme(scheme);
        executor.drain();
        PanelStyle::setAppearance(appearance);
    }
    ~PanelMascotDesktop() { PanelStyle::setAppearance(nullptr); }
    PanelMascotDesktop(const PanelMascotDesktop&) = delete;
    PanelMascotDesktop& operator=(const PanelMascotDesktop&) = delete;

    void scheme(Platform::ColorScheme value) {
        appearance->setColorScheme(value);
        executor.drain();
    }

    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::ExecutorMainThread> main =
        std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    Platform::LocalNotificationCenter lifecycle;
    std::shared_ptr<Platform::ScriptedAppearance> appearance = std::make_shared<Platform::ScriptedAppearance>(main);
};

QImage render(QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(PanelMascotTests, AStillMascotNeverArmsATimer) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    int arms = 0;
    // The theme, then the permission, then the expression: a still tile never starts moving.
    auto* mascot = new PanelMascot(AppTheme{TolviShape::round, TolviColor::blue}, Expression::engaged, false,
                                   std::make_unique<CountingTimer>(arms), panelMascotVirtualClock(), &window);
    mascot->resize(36, 36);
    window.resize(40, 40);
    window.show();
    QApplication::processEvents();
    mascot->set(AppTheme{TolviShape::round, TolviColor::green}, Expression::engaged, false);
    mascot->set(AppTheme{TolviShape::round, TolviColor::blue}, Expression::idle, false);
    mascot->set(AppTheme{TolviShape::round, TolviColor::blue}, Expression::engaged, false);
    EXPECT_EQ(arms, 0);
    EXPECT_EQ(mascot->icon().animator().motion().state, Expression::engaged);
    EXPECT_EQ(mascot->icon().animator().theme(), (AppTheme{TolviShape::round, TolviColor::blue}));
    EXPECT_EQ(mascot->icon().geometry(), QRect(0, 0, 36, 36));

    // Allowed to move, the same mascot animates.
    mascot->set(AppTheme{TolviShape::round, TolviColor::blue}, Expression::engaged, true);
    EXPECT_GT(arms, 0);
    EXPECT_TRUE(mascot->icon().animator().animating());
    // Stilled together with a new expression: the permission goes first, so nothing is armed.
    const int armed = arms;
    mascot->set(AppTheme{TolviShape::round, TolviColor::blue}, Expression::noticing, false);
    EXPECT_EQ(arms, armed);
    EXPECT_FALSE(mascot->icon().animator().animating());
}

TEST(PanelMascotTests, DestroyingTheMascotEndsItsObservationsAndTimer) {
    PanelMascotDesktop desktop(Platform::ColorScheme::light);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto timer = std::make_unique<ManualTimerSource>();
    ManualTimerSource* pending = timer.get();
    const auto observing = [&] {
        return desktop.lifecycle.observers(Platform::SessionNotification::willSleep)
               + static_cast<Platform::LocalNotificationCenter&>(desktop.appearance->center())
                     .observers(Platform::AppearanceNotification::colorSchemeChanged);
    };
    const std::size_t before = observing();
    auto* mascot = new PanelMascot(AppTheme{}, Expression::idle, true, std::move(timer), panelMascotVirtualClock(), &window);
    mascot->icon().animator().observe(desktop.main, desktop.lifecycle, *desktop.appearance);
    mascot->resize(18, 18);
    window.show();
    ASSERT_TRUE(pending->pending());
    EXPECT_EQ(observing(), before + 2);
    mascot->icon().animator().stopObserving();
    EXPECT_EQ(observing(), before);
    mascot->icon().animator().observe(desktop.main, desktop.lifecycle, *desktop.appearance);
    delete mascot;
    EXPECT_EQ(observing(), before);
}

TEST(PanelMascotTests, MenuBarSampleStaysEighteenByTwentyTwo) {
    QWidget holder;
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QHBoxLayout(&holder);
    auto* sample = new MenuBarSample(AppTheme{TolviShape::cloud, TolviColor::green}, false,
                                     std::make_unique<ManualTimerSource>(), panelMascotVirtualClock());
    layout->addWidget(sample);
    holder.resize(300, 200);
    holder.show();
    EXPECT_EQ(sample->size(), QSize(18, 22));
    EXPECT_EQ(sample->sizeHint(), QSize(18, 22));
    sample->resize(60, 10);
    EXPECT_EQ(sample->size(), QSize(18, 22));
    EXPECT_EQ(sample->statusView().geometry(), QRect(0, 0, 18, 22));
    // The still first frame of engaged, in review mode, with no timer.
    const MascotAnimator& animator = sample->statusView().icon().animator();
    EXPECT_TRUE(animator.reviewMode());
    EXPECT_FALSE(animator.animating());
    EXPECT_EQ(animator.motion().state, Expression::engaged);
    EXPECT_EQ(animator.theme(), (AppTheme{TolviShape::cloud, TolviColor::green}));
    // The first frame of engaged.
    MascotAnimator reference(std::make_unique<ManualTimerSource>(), panelMascotVirtualClock());
    reference.showReviewFrame(Expression::engaged, AppTheme{TolviShape::cloud, TolviColor::green}, 0);
    EXPECT_EQ(animator.frame(), reference.frame());

    sample->set(AppTheme{TolviShape::drop, TolviColor::ink}, true);
    EXPECT_EQ(sample->size(), QSize(18, 22));
    EXPECT_EQ(sample->statusView().geometry(), QRect(0, 0, 18, 22));
    EXPECT_EQ(animator.theme(), (AppTheme{TolviShape::drop, TolviColor::ink}));
}

TEST(PanelMascotTests, MenuBarSampleShowsTheSamePixelsInBothSystemSchemes) {
    PanelMascotDesktop desktop(Platform::ColorScheme::light);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        MenuBarSample sample(AppTheme{TolviShape::round, TolviColor::ink}, dark, std::make_unique<ManualTimerSource>(),
                             panelMascotVirtualClock());
        desktop.scheme(Platform::ColorScheme::light);
        const QImage inLight = render(sample);
        desktop.scheme(Platform::ColorScheme::dark);
        const QImage inDark = render(sample);
        EXPECT_EQ(inLight, inDark);
        // The colour is the one of the forced bar, not the desktop's.
        const Rgb expected = AppTheme{TolviShape::round, TolviColor::ink}.visibleColor(
            dark ? Appearance::dark : Appearance::light);
        EXPECT_EQ(sample.statusView().icon().color(),
                  QColor::fromRgbF(static_cast<float>(expected.red), static_cast<float>(expected.green),
                                   static_cast<float>(expected.blue)));
    }
    // Ink on a dark bar is lightened, on a light bar it is not: the two samples differ.
    MenuBarSample light(AppTheme{TolviShape::round, TolviColor::ink}, false, std::make_unique<ManualTimerSource>(),
                        panelMascotVirtualClock());
    MenuBarSample dark(AppTheme{TolviShape::round, TolviColor::ink}, true, std::make_unique<ManualTimerSource>(),
                       panelMascotVirtualClock());
    EXPECT_NE(render(light), render(dark));
}

QString panelMascotText(std::string_view key) { return QString::fromStdString(Localization::localized(key)); }

// The panel kit on one sheet: both buttons, a row and a hovered menu row, the close glyph, a rule,
// the two menu-bar samples and a still tile, drawn light or dark.
std::unique_ptr<QWidget> kitSheet(bool dark) {
    auto sheet = std::make_unique<QWidget>();
    PanelStyle::forceDark(*sheet, dark);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x2B, 0x2B, 0x2D) : QColor(0xF4, 0xF4, 0xF5));
    palette.setColor(QPalette::Base, dark ? QColor(0x3A, 0x3A, 0x3C) : Qt::white);
    palette.setColor(QPalette::WindowText, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(sheet.get());
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new PanelActionButton(panelMascotText("重启以更新"), true));
    buttons->addWidget(new PanelActionButton(panelMascotText("重试"), false));
    buttons->addStretch();
    buttons->addWidget(new CloseGlyph);
    column->addLayout(buttons);
    auto* row = new PanelRowButton(6);
    (new QHBoxLayout(row))->addWidget(new QLabel(panelMascotText("设置…")));
    row->setAttribute(Qt::WA_UnderMouse, true);
    column->addWidget(row);
    auto* menu = new PanelRowButton(6, nullptr, true);
    (new QHBoxLayout(menu))->addWidget(new QLabel(panelMascotText("退出 Tolvi")));
    menu->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(menu, &enter);
    column->addWidget(menu);
    column->addWidget(new PanelRule);
    auto* mascots = new QHBoxLayout;
    mascots->addWidget(new MenuBarSample(AppTheme{TolviShape::round, TolviColor::blue}, false,
                                         std::make_unique<ManualTimerSource>(), panelMascotVirtualClock()));
    mascots->addWidget(new MenuBarSample(AppTheme{TolviShape::round, TolviColor::blue}, true,
                                         std::make_unique<ManualTimerSource>(), panelMascotVirtualClock()));
    auto* tile = new PanelMascot(AppTheme{TolviShape::cloud, TolviColor::green}, Expression::engaged, false,
                                 std::make_unique<ManualTimerSource>(), panelMascotVirtualClock());
    tile->setFixedSize(36, 36);
    mascots->addWidget(tile);
    mascots->addStretch();
    column->addLayout(mascots);
    sheet->resize(300, sheet->sizeHint().height());
    return sheet;
}

TEST(PanelMascotTests, PanelKitRenders) {
    for (Localization::Language language : {Localization::Language::english, Localization::Language::simplifiedChinese}) {
        for (bool dark : {false, true}) {
            const ::Testing::WidgetRender render = ::Testing::renderWidget(
                "MacHost", dark ? "PanelKit.dark" : "PanelKit.light", language, [&] { return kitSheet(dark); });
            EXPECT_TRUE(render.complete()) << render.problems();
        }
    }
}

}  // namespace
}  // namespace MacHost
