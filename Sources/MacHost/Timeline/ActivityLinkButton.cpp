#include "MacHost/Timeline/ActivityLinkButton.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Desktop/SystemSettings.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QEnterEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QUrl>

#include <utility>

namespace MacHost {

QPainterPath ActivityLinkGlyph::path(const QRectF& frame) {
    const double sx = frame.width() / 16;
    const double sy = frame.height() / 16;
    const auto at = [&](double x, double y) { return QPointF(frame.x() + x * sx, frame.y() + y * sy); };
    QPainterPath path;
    // The box, open at the top right.
    path.moveTo(at(7, 3));
    path.lineTo(at(4, 3));
    path.quadTo(at(2, 3), at(2, 5));
    path.lineTo(at(2, 12));
    path.quadTo(at(2, 14), at(4, 14));
    path.lineTo(at(11, 14));
    path.quadTo(at(13, 14), at(13, 12));
    path.lineTo(at(13, 9));
    // The arrow's shaft and head.
    path.moveTo(at(7, 9));
    path.lineTo(at(14, 2));
    path.moveTo(at(9, 2));
    path.lineTo(at(14, 2));
    path.lineTo(at(14, 7));
    return path;
}

void ActivityLinkGlyph::draw(QPainter& painter, const QRectF& area, const QColor& color) {
    const QRectF frame(area.center() - QPointF(frameSide / 2, frameSide / 2), QSizeF(frameSide, frameSide));
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path(frame));
    painter.restore();
}

LinkOpener desktopLinkOpener() {
    return LinkOpener(
        [](const Platform::Url& url) {
            // The desktop's opener is started directly: Qt's own hand-over forks this process twice
            // on the calling thread and waits there for the program to start.
            const QUrl qurl(QString::fromStdString(url.absoluteString()), QUrl::StrictMode);
            return qurl.isValid() && Platform::openOnDesktop(Platform::backgroundExecutor(), url.absoluteString()).has_value();
        },
        [](std::string_view scheme) { return Platform::Workspace::hasSchemeHandler(scheme); });
}

QMessageBox* showLinkFailure(QWidget* parent, const Platform::Url& url) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QString::fromStdString(Localization::localized("无法打开链接")),
                                  QString::fromStdString(url.absoluteString()), QMessageBox::Ok, parent);
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    return alert;
}

bool openLinkOrAlert(const LinkOpener* opener, const Platform::Url& url, QWidget* parent,
                     QPointer<QMessageBox>& alert) {
    const bool opened = opener && opener->open(url);
    if (opened && alert) alert->close();
    if (!opened && !alert) alert = showLinkFailure(parent, url);
    return opened;
}

QString linkToolTip(const Platform::Url& url) {
    return QString::fromStdString(Localization::localized("打开链接") + "\n" + url.absoluteString());
}

QColor linkColor(const QWidget& widget, bool hovered) {
    return hovered ? PanelStyle::accent(widget.palette()) : PanelStyle::resolve(PanelInk::secondary(), widget);
}

ActivityLinkButton::ActivityLinkButton(Platform::Url url, std::string title, std::shared_ptr<const LinkOpener> opener,
                                       QWidget* parent)
    : QAbstractButton(parent), url_(std::move(url)), title_(std::move(title)), opener_(std::move(opener)) {
    setFixedSize(side, side);
    setObjectName(QStringLiteral("tolvi.activity.link"));
    setToolTip(linkToolTip(url_));
    setAccessibleName(QString::fromStdString(Localization::localized("打开链接") + " · " + title_));
    connect(this, &QAbstractButton::clicked, this, [this] { press(); });
}

QSize ActivityLinkButton::sizeHint() const { return {side, side}; }

void ActivityLinkButton::press() {
    const QMessageBox* shown = alert_;
    failed_ = !openLinkOrAlert(opener_.get(), url_, this, alert_);
    if (alert_ && alert_ != shown) connect(alert_, &QDialog::finished, this, [this] { failed_ = false; });
}

void ActivityLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ActivityLinkGlyph::draw(painter, QRectF(rect()), glyphColor());
}

bool ActivityLinkButton::hitButton(const QPoint& position) const { return rect().contains(position); }

void ActivityLinkButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ActivityLinkButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ActivityLinkButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QAbstractButton::changeEvent(event);
}

}  // namespace MacHost
