#include "MacHost/Shell/TrayMascot.hpp"

#include "MacHost/Composition/GuiThread.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace MacHost {

namespace {

std::unique_ptr<MascotTimerSource> timerOrDefault(std::unique_ptr<MascotTimerSource> timer) {
    return timer ? std::move(timer) : std::make_unique<QtMascotTimer>();
}

}  // namespace

// Redraws the icon when the application's palette changes: its window colour decides light or dark
// when the desktop names no scheme.
class TrayMascot::PaletteWatch final : public QObject {
public:
    explicit PaletteWatch(TrayMascot& owner) : owner_(owner) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) owner_.redraw();
        return false;
    }

private:
    TrayMascot& owner_;
};

TrayMascot::TrayMascot(QSystemTrayIcon& tray, Options options)
    : tray_(tray),
      trayAvailable_(options.trayAvailable ? std::move(options.trayAvailable)
                                           : std::function<bool()>(&QSystemTrayIcon::isSystemTrayAvailable)),
      animator_(timerOrDefault(std::move(options.timer)),
                options.clock ? std::move(options.clock) : Platform::systemClock()) {
    animator_.setChanged([this] { redraw(); });
    paletteWatch_ = std::make_unique<PaletteWatch>(*this);
    redraw();
    animator_.setHasWindow(tray_.isVisible() && trayAvailable_());
}

TrayMascot::~TrayMascot() { animator_.setChanged({}); }

void TrayMascot::setVisible(bool visible) {
    tray_.setVisible(visible);
    animator_.setHasWindow(visible && trayAvailable_());
}

void TrayMascot::observe(Platform::NotificationCenter& lifecycle, Platform::Appearance& appearance) {
    animator_.observe(GuiThread::shared(), lifecycle, appearance);
}

void TrayMascot::redraw() {
    const QColor color = mascotColor(animator_.theme(), QGuiApplication::palette());
    tray_.setIcon(trayIcon(picture_, animator_.theme(), animator_.frame(), color, qApp->devicePixelRatio()));
    ++iconsSet_;
}

QIcon trayIcon(MascotPicture& picture, const AppTheme& theme, const TolviFrame& frame, const QColor& color,
               double pixelRatio) {
    QIcon icon;
    for (int size : TrayMascot::sizes) {
        const int pixels = static_cast<int>(std::lround(size * pixelRatio));
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            picture.paint(painter, QRectF(0, 0, pixels / pixelRatio, pixels / pixelRatio), theme, frame, color);
        }
        icon.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return icon;
}

}  // namespace MacHost
