#pragma once

#include "MacHost/Timeline/LinkOpener.hpp"
#include "Platform/Foundation/Url.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QMessageBox>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <string>

class QPainter;
class QWidget;

// The small button beside an activity row that reopens the activity where it happened, and the
// pieces the rows' delegate shares with it: the glyph, its colours and the failure alert.
namespace MacHost {

// A box open at the top right with an arrow leaving it, drawn on a 16 × 16 grid scaled to a frame.
struct ActivityLinkGlyph {
    static QPainterPath path(const QRectF& frame);
    // Strokes the glyph framed at 14 × 14 in the centre of `area` in `color`.
    static void draw(QPainter& painter, const QRectF& area, const QColor& color);

    static constexpr double frameSide = 14;
    static constexpr double lineWidth = 1.2;
};

// The desktop's opener: GIO tells whether an application handles a scheme, Qt's desktop services
// open the URL (as one argument, never through a shell).
LinkOpener desktopLinkOpener();

// The alert for a link the desktop did not open, shown without blocking (`open()`), titled
// "无法打开链接" with the URL as its text; it deletes itself when dismissed.
QMessageBox* showLinkFailure(QWidget* parent, const Platform::Url& url);

// Opens `url` through `opener` (none opens nothing): once it opens, closes the failure alert still
// open in `alert`; when it does not, shows one over `parent` into `alert` unless one is open already.
// Answers whether the link opened.
bool openLinkOrAlert(const LinkOpener* opener, const Platform::Url& url, QWidget* parent,
                     QPointer<QMessageBox>& alert);

// "打开链接", a line break and the URL.
QString linkToolTip(const Platform::Url& url);

// The glyph's colour: the accent under the pointer, else the panels' secondary ink.
QColor linkColor(const QWidget& widget, bool hovered);

class ActivityLinkButton : public QAbstractButton {
public:
    ActivityLinkButton(Platform::Url url, std::string title, std::shared_ptr<const LinkOpener> opener,
                       QWidget* parent = nullptr);

    const Platform::Url& url() const { return url_; }
    bool hovered() const { return hovered_; }
    // Whether the last attempt failed and its alert is still up.
    bool failed() const { return failed_; }
    QMessageBox* alert() const { return alert_; }
    QColor glyphColor() const { return linkColor(*this, hovered_); }

    QSize sizeHint() const override;

    static constexpr int side = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void press();

    Platform::Url url_;
    std::string title_;
    std::shared_ptr<const LinkOpener> opener_;
    bool hovered_ = false;
    bool failed_ = false;
    QPointer<QMessageBox> alert_;
};

}  // namespace MacHost
