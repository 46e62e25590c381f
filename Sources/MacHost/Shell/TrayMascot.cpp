#include "MacHost/Shell/TrayMascot.hpp"

#include "MacHost/Composition/GuiThread.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace MacHost {

namespace {

std::unique_ptr<MascotTimerSource> timerOrDefault(std::unique_ptr<MascotTimerSource> timer) {
    return timer ? std::move(timer) : std::make_unique<QtMascotTimer>();
}

using FrameImages = std::array<QImage, TrayIconPainter::sizes.size()>;

// The icon of one frame. For the normal mode it picks and scales its pixmaps as the icon of
// QIcon::addPixmap does (the smallest at least as large as asked, else the largest, scaled down
// smoothly to fit), but keeps no copy in Qt's pixmap cache. The other modes, which trays do not ask
// for, come from such an icon. A pixmap is made from its image when first asked for: a tray shows
// one size of each frame.
class FrameIconEngine final : public QIconEngine {
public:
    explicit FrameIconEngine(const FrameImages& images) : images_(images) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        if (mode != QIcon::Normal) {
            plain().paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return fitted(images_[best(size)].size(), size);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    // All pixmaps have one pixel ratio, so `scale` changes nothing about the choice.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
        if (mode != QIcon::Normal) return plain().pixmap(size, 1.0, mode, state);
        const QPixmap& source = pixmapAt(best(size));
        const QSize fit = fitted(source.size(), size);
        return fit == source.size() ? source : source.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const QImage& image : images_) sizes.push_back(image.size());
        return sizes;
    }

    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new FrameIconEngine(*this); }

private:
    FrameIconEngine(const FrameIconEngine& other) = default;

    static int area(const QSize& size) { return size.width() * size.height(); }

    std::size_t best(const QSize& size) const {
        std::size_t chosen = 0;
        for (std::size_t index = 0; index < images_.size(); ++index) {
            const int candidate = area(images_[index].size()), current = area(images_[chosen].size()),
                      wanted = area(size);
            if (std::min(candidate, current) >= wanted ? candidate <= current : candidate >= current) chosen = index;
        }
        return chosen;
    }

    const QPixmap& pixmapAt(std::size_t index) {
        QPixmap& pixmap = pixmaps_[index];
        if (pixmap.isNull()) pixmap = QPixmap::fromImage(images_[index]);
        return pixmap;
    }

    // `size` scaled down, keeping its aspect, to fit in `bounds`.
    static QSize fitted(QSize size, const QSize& bounds) {
        if (size.width() > bounds.width() || size.height() > bounds.height()) size.scale(bounds, Qt::KeepAspectRatio);
        return size;
    }

    const QIcon& plain() {
        if (plain_.isNull())
            for (std::size_t index = 0; index < images_.size(); ++index) plain_.addPixmap(pixmapAt(index));
        return plain_;
    }

    FrameImages images_;
    std::array<QPixmap, TrayIconPainter::sizes.size()> pixmaps_;  // made from `images_` when asked for
    QIcon plain_;
};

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
    ++framesDrawn_;
    const QColor color = mascotColor(animator_.theme(), QGuiApplication::palette());
    std::optional<QIcon> icon =
        icons_.paint(picture_, animator_.theme(), animator_.frame(), color, qApp->devicePixelRatio());
    if (!icon) return;
    tray_.setIcon(*icon);
    ++iconsSet_;
}

std::optional<QIcon> TrayIconPainter::paint(MascotPicture& picture, const AppTheme& theme, const TolviFrame& frame,
                                            const QColor& color, double pixelRatio) {
    const auto logical = [&](const QImage& image) {
        return QRectF(0, 0, image.width() / pixelRatio, image.height() / pixelRatio);
    };
    if (!outline_ || outline_->shape != theme.shape || outline_->color != color || outline_->pixelRatio != pixelRatio) {
        for (std::size_t index = 0; index < sizes.size(); ++index) {
            const int pixels = static_cast<int>(std::lround(sizes[index] * pixelRatio));
            QImage& image = outlines_[index];
            image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(pixelRatio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            picture.paintOutline(painter, logical(image), theme.shape, color);
        }
        outline_ = Outline{theme.shape, color, pixelRatio};
    }

    const std::vector<QPainterPath> eyes = MascotPicture::eyePaths(frame);
    bool same = true;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const QImage& outline = outlines_[index];
        QImage& image = next_[index];
        if (image.size() != outline.size()) image = QImage(outline.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        std::memcpy(image.bits(), outline.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
        {
            QPainter painter(&image);
            picture.paintEyes(painter, logical(image), eyes, color);
        }
        same = same && shown_[index].devicePixelRatio() == pixelRatio && shown_[index] == image;
    }
    if (same) return std::nullopt;

    std::swap(shown_, next_);
    return QIcon(new FrameIconEngine(shown_));
}

}  // namespace MacHost
