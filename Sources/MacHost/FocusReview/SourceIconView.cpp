#include "MacHost/FocusReview/SourceIconView.hpp"

#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/Symbol.hpp"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace MacHost {

namespace {

// The rectangle of a `width` × `height` picture fitted into `bounds`, centred, keeping its aspect.
QRectF fitted(double width, double height, const QRectF& bounds) {
    if (width <= 0 || height <= 0) return bounds;
    const double scale = std::min(bounds.width() / width, bounds.height() / height);
    const QSizeF size(width * scale, height * scale);
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

}  // namespace

SourceIconView::SourceIconView(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                               QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), sites_(std::move(sites)), icons_(std::move(icons)) {
    const int side = static_cast<int>(std::ceil(fields_.size));
    setFixedSize(side, side);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (sites_) {
        QPointer<SourceIconView> self(this);
        observation_ = sites_->observe([self](const std::string& host) {
            if (self && self->fields_.site == host) self->update();
        });
    }
}

SourceIconView::SourceIconView(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : SourceIconView(std::move(fields), SiteIcons::shared(), std::move(icons), parent) {}

SourceIconView::~SourceIconView() {
    if (sites_ && observation_) sites_->stopObserving(observation_);
}

void SourceIconView::setSite(std::optional<std::string> site) {
    if (site == fields_.site) return;
    fields_.site = std::move(site);
    update();
    if (isVisible()) load();
}

void SourceIconView::load() {
    if (sites_ && fields_.site) sites_->load(*fields_.site);
}

SourceIconView::Picture SourceIconView::picture() const {
    if (fields_.site && sites_ && sites_->images().contains(*fields_.site)) return Picture::site;
    if (icons_ && icons_->image(fields_.appID, fields_.name)) return Picture::application;
    return Picture::placeholder;
}

void SourceIconView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void SourceIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, fields_.size, fields_.size), fields_, sites_.get(), icons_.get(),
          PanelStyle::isDark(palette()), devicePixelRatioF());
}

void SourceIconView::paint(QPainter& painter, const QRectF& bounds, const Fields& fields, const SiteIcons* sites,
                           SourceIcon* icons, bool dark, double pixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto drawn = [&] {
        if (fields.site && sites) {
            if (auto found = sites->images().find(*fields.site); found != sites->images().end()) {
                const IconImage& icon = found->second;
                const QImage image(reinterpret_cast<const uchar*>(icon.pixels.data()), icon.width, icon.height,
                                   icon.width * 4, QImage::Format_ARGB32_Premultiplied);
                const double radius = siteCornerRatio * bounds.width();
                QPainterPath clip;
                clip.addRoundedRect(bounds, radius, radius);
                painter.setClipPath(clip, Qt::IntersectClip);
                painter.drawImage(fitted(icon.width, icon.height, bounds), image);
                return true;
            }
        }
        if (icons) {
            if (std::optional<QIcon> icon = icons->image(fields.appID, fields.name)) {
                const int pixels = static_cast<int>(std::ceil(bounds.width() * pixelRatio));
                QPixmap pixmap = icon->pixmap(QSize(pixels, pixels));
                if (!pixmap.isNull()) {
                    painter.drawPixmap(fitted(pixmap.width(), pixmap.height(), bounds), pixmap, QRectF(pixmap.rect()));
                    return true;
                }
            }
        }
        return false;
    };
    if (!drawn()) Symbol::draw(painter, "app.dashed", bounds, DiagnosisInk::faint().resolve(dark));
    painter.restore();
}

void SourceIconView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
