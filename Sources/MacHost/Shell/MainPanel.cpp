#include "MacHost/Shell/MainPanel.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/FocusReview/DiagnosisPanel.hpp"
#include "MacHost/Settings/GeneralSettings.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace MacHost {

PanelUpdateEntryShown panelUpdateEntryShown(bool distributionBuild, const AppUpdateStatus& status) {
    PanelUpdateEntryShown shown;
    shown.visible = distributionBuild && status.phase == AppUpdateStatus::Phase::ready;
    shown.text = Localization::localized("重启以更新");
    shown.version = status.version;
    shown.accessibleName = shown.text;
    if (shown.version) shown.accessibleName += " · " + *shown.version;
    return shown;
}

// The row's text in the accent colour, in the panel's body font on its natural line.
class PanelUpdateEntry::AccentText : public QWidget {
public:
    AccentText() : font_(panelType(13, QFont::Normal).font) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setText(QString text) {
        text_ = std::move(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font_);
        return {whole(metrics.horizontalAdvance(text_)), whole(metrics.height())};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font_);
        painter.setPen(PanelStyle::accent(palette()));
        const QFontMetricsF metrics(font_);
        const double y = (height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(0, y), metrics.elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QFont font_;
    QString text_;
};

// The waiting update's version: panel type 12 on lines of 12 × 1.6, in the row's foreground at 0.7.
class PanelUpdateEntry::VersionText : public QWidget {
public:
    VersionText() : type_(panelType(12, QFont::Normal, 12 * 1.6)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setText(QString text) {
        text_ = std::move(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(type_.font);
        return {whole(metrics.horizontalAdvance(text_)), whole(type_.boxHeight(metrics.height()))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setOpacity(0.7);
        painter.setPen(palette().color(QPalette::WindowText));
        drawPanelText(painter, type_, text_, 0, 0, width());
    }

private:
    PanelType type_;
    QString text_;
};

// PanelUpdateEntry

PanelUpdateEntry::PanelUpdateEntry(AppUpdater& updater, QWidget* parent) : QWidget(parent), updater_(updater) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outerLayout = new QVBoxLayout(this);
    const int inset = static_cast<int>(outer);
    outerLayout->setContentsMargins(inset, inset, inset, 0);
    outerLayout->setSpacing(0);

    auto* button = new PanelRowButton(radius);
    button->setObjectName(QStringLiteral("tolvi.update"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(static_cast<int>(horizontalPadding), static_cast<int>(verticalPadding),
                            static_cast<int>(horizontalPadding), static_cast<int>(verticalPadding));
    text_ = new AccentText;
    version_ = new VersionText;
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(version_, 0, Qt::AlignVCenter);
    outerLayout->addWidget(button);
    button_ = button;

    QObject::connect(button_, &QAbstractButton::clicked, this, [this] { restartToUpdate(updater_); });
    token_ = updater_.observeStatus([this](const AppUpdateStatus&) { follow(); });
    follow();
}

PanelUpdateEntry::~PanelUpdateEntry() { updater_.stopObservingStatus(token_); }

void PanelUpdateEntry::follow() {
    shown_ = panelUpdateEntryShown(updater_.distributionBuild(), updater_.status());
    text_->setText(qt(shown_.text));
    version_->setText(shown_.version ? qt(*shown_.version) : QString());
    version_->setVisible(shown_.version.has_value());
    button_->setAccessibleName(qt(shown_.accessibleName));
    button_->setVisible(shown_.visible);
    // Empty, the row takes no space at all.
    layout()->setContentsMargins(shown_.visible ? QMargins(static_cast<int>(outer), static_cast<int>(outer),
                                                           static_cast<int>(outer), 0)
                                                : QMargins());
    updateGeometry();
}

// MainPanel

MainPanel::MainPanel(std::shared_ptr<AppController> controller, std::shared_ptr<SiteIcons> sites,
                     std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    column_ = new QWidget;
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    updateEntry_ = new PanelUpdateEntry(controller_->updater());
    diagnosis_ = new DiagnosisPanel(controller_, controller_->focusAnalysis(), std::move(sites), std::move(icons));
    stack->addWidget(updateEntry_);
    stack->addWidget(diagnosis_, 0, Qt::AlignHCenter);
    // The update row is as wide as the diagnosis panel under it.
    updateEntry_->setFixedWidth(diagnosis_->minimumWidth());

    surface_ = new PanelSurface(column_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(surface_);
    applyInk();
}

MainPanel::~MainPanel() {
    // The children observe the controller's updater and published values: they stop before the
    // controller may go.
    delete surface_;
}

void MainPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show by the window system (say, after the desktop restored the window) is no new opening.
    if (event->spontaneous()) return;
    applyInk();
    controller_->refreshAccessibilityPermission();
}

void MainPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyInk();
    QWidget::changeEvent(event);
}

void MainPanel::applyInk() {
    // The panels' text draws in the primary ink unless a view picks its own colour.
    const QColor ink = PanelStyle::resolve(PanelInk::primary(), *this);
    QPalette palette = column_->palette();
    if (palette.color(QPalette::WindowText) == ink && palette.color(QPalette::Text) == ink
        && palette.color(QPalette::ButtonText) == ink)
        return;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, ink);
    column_->setPalette(palette);
}

}  // namespace MacHost
