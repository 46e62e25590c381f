#pragma once

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Shell/MascotAnimator.hpp"
#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/TolviFrame.hpp"

#include <QIcon>
#include <QSystemTrayIcon>

#include <array>
#include <functional>
#include <memory>

namespace MacHost {

// The mascot as the tray icon. Every icon change crosses to the tray host (D-Bus or X), so the icon is
// set once per drawn frame and at no other time.
class TrayMascot {
public:
    // The pixel sizes of the icon's images, before the device pixel ratio.
    static constexpr std::array<int, 4> sizes{16, 22, 32, 44};

    struct Options {
        std::unique_ptr<MascotTimerSource> timer{};    // a coarse QTimer when none
        std::shared_ptr<Platform::Clock> clock{};       // the system's when none
        std::function<bool()> trayAvailable{};          // QSystemTrayIcon's answer when none
    };

    // `tray` must outlive this mascot.
    TrayMascot(QSystemTrayIcon& tray, Options options);
    explicit TrayMascot(QSystemTrayIcon& tray) : TrayMascot(tray, Options{}) {}
    ~TrayMascot();
    TrayMascot(const TrayMascot&) = delete;
    TrayMascot& operator=(const TrayMascot&) = delete;

    MascotAnimator& animator() { return animator_; }

    // Shows or hides the tray icon; the mascot animates only while it is shown on an available tray.
    void setVisible(bool visible);

    // Follows sleep, display sleep and the session on `lifecycle`, and reduce motion and the colour
    // scheme on `appearance`, handled on the GUI thread. Both must outlive the mascot.
    void observe(Platform::NotificationCenter& lifecycle, Platform::Appearance& appearance);

    // How many icons were set so far.
    long iconsSet() const { return iconsSet_; }

private:
    void redraw();

    class PaletteWatch;

    QSystemTrayIcon& tray_;
    std::unique_ptr<PaletteWatch> paletteWatch_;
    std::function<bool()> trayAvailable_;
    MascotAnimator animator_;
    MascotPicture picture_;
    long iconsSet_ = 0;
};

// The icon of one frame: an image for each of TrayMascot::sizes at `pixelRatio`, transparent around
// the mascot.
QIcon trayIcon(MascotPicture& picture, const AppTheme& theme, const TolviFrame& frame, const QColor& color,
               double pixelRatio);

}  // namespace MacHost
