#pragma once

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Shell/MascotAnimator.hpp"
#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/TolviFrame.hpp"

#include <QIcon>
#include <QImage>
#include <QSystemTrayIcon>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace MacHost {

// Paints the mascot's tray icons. Keeps the outline, painted once for each shape, colour and pixel
// ratio, so that a frame paints only the eyes over a copy of it; and keeps the images of the icon it
// returned last to compare with.
class TrayIconPainter {
public:
    // The pixel sizes of the icon's images, before the device pixel ratio.
    static constexpr std::array<int, 4> sizes{16, 22, 32, 44};

    // Paints `frame` at `pixelRatio`: an image for each of `sizes`, transparent around the mascot.
    // The icon of those images, or none when they are pixel for pixel those of the icon returned
    // last. The icon hands out its images as a QIcon made with addPixmap would, but leaves nothing
    // in Qt's pixmap cache: each picture is shown once, and the cache would keep every frame's
    // images until it is full.
    std::optional<QIcon> paint(MascotPicture& picture, const AppTheme& theme, const TolviFrame& frame,
                               const QColor& color, double pixelRatio);

private:
    using Images = std::array<QImage, sizes.size()>;
    struct Outline {
        TolviShape shape;
        QColor color;
        double pixelRatio = 0;
    };

    std::optional<Outline> outline_;  // what `outlines_` show
    Images outlines_;
    Images shown_;  // those of the icon returned last
    Images next_;   // painted anew for each frame; unshared once the tray lets go of their icon
};

// The mascot as the tray icon. Every icon change crosses to the tray host (D-Bus or X), so an icon is
// set only for a drawn frame whose picture differs from the one on show.
class TrayMascot {
public:
    static constexpr std::array<int, 4> sizes = TrayIconPainter::sizes;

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

    // How many icons were set on the tray so far.
    long iconsSet() const { return iconsSet_; }
    // How many pictures were drawn so far, whether or not they changed the icon.
    long framesDrawn() const { return framesDrawn_; }

private:
    void redraw();

    class PaletteWatch;

    QSystemTrayIcon& tray_;
    std::unique_ptr<PaletteWatch> paletteWatch_;
    std::function<bool()> trayAvailable_;
    MascotAnimator animator_;
    MascotPicture picture_;
    TrayIconPainter icons_;
    long iconsSet_ = 0;
    long framesDrawn_ = 0;
};

}  // namespace MacHost
