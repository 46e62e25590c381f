#include "MacHost/Shell/Symbol.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

static void initSymbolResources() { Q_INIT_RESOURCE(MacHostSymbols); }

namespace MacHost::Symbol {

namespace {

constexpr std::array<std::string_view, 37> bundled{
    "square.stack.3d.up", "folder", "tray", "magnifyingglass", "arrow.right", "chevron.left", "chevron.right",
    "app.dashed", "checkmark", "figure.walk", "dot.radiowaves.left.and.right", "ellipsis", "hourglass",
    "eye.slash", "bolt.fill", "accessibility", "cpu", "record.circle", "gearshape",
    "exclamationmark.triangle.fill", "point.3.connected.trianglepath.dotted", "checkmark.seal",
    "chart.line.uptrend.xyaxis", "timer", "chart.bar", "calendar", "scissors", "xmark.circle.fill",
    "globe", "power", "square.grid.2x2", "arrow.down.circle", "internaldrive",
    "clock.arrow.circlepath", "paintpalette", "hand.raised", "menubar.rectangle",
};

using Key = std::tuple<std::string, int, QRgb, int>;

struct Store {
    std::map<std::string, std::unique_ptr<QSvgRenderer>, std::less<>> renderers;
    std::map<Key, QPixmap> pixmaps;
};

Store& store() {
    static Store instance = [] {
        initSymbolResources();
        return Store{};
    }();
    return instance;
}

QSvgRenderer* renderer(std::string_view name) {
    Store& all = store();
    auto found = all.renderers.find(name);
    if (found == all.renderers.end()) {
        const QString path = QStringLiteral(":/Symbols/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                             QStringLiteral(".svg");
        auto made = std::make_unique<QSvgRenderer>(path);
        found = all.renderers.emplace(std::string(name), std::move(made)).first;
    }
    return found->second->isValid() ? found->second.get() : nullptr;
}

}  // namespace

std::span<const std::string_view> names() { return bundled; }

bool exists(std::string_view name) {
    for (std::string_view known : bundled)
        if (known == name) return true;
    return false;
}

QPixmap pixmap(std::string_view name, double side, const QColor& color, double pixelRatio) {
    if (!exists(name) || !(side > 0) || !(pixelRatio > 0) || !std::isfinite(side * pixelRatio)) return {};
    const int pixels = static_cast<int>(std::ceil(side * pixelRatio));
    if (pixels <= 0 || pixels > 4096) return {};
    Store& all = store();
    Key key{std::string(name), static_cast<int>(std::lround(side * 64)), color.rgba(),
            static_cast<int>(std::lround(pixelRatio * 64))};
    if (auto found = all.pixmaps.find(key); found != all.pixmaps.end()) return found->second;
    QSvgRenderer* svg = renderer(name);
    if (!svg) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(0, 0, pixels, pixels));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(pixelRatio);
    if (all.pixmaps.size() >= cacheLimit) all.pixmaps.clear();
    all.pixmaps.emplace(std::move(key), result);
    return result;
}

void draw(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(name, side, color, ratio);
    if (image.isNull()) return;
    const QPointF corner(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.drawPixmap(QRectF(corner, QSizeF(side, side)), image, QRectF(image.rect()));
}

std::size_t cached() { return store().pixmaps.size(); }

}  // namespace MacHost::Symbol
