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

// A text of the update row, following the updater: one line in its type, centred in the widget's
// height and elided at the right, in a colour of the palette at an opacity. The row's button carries
// the accessible name.
class PanelUpdateEntry::RowText : public QWidget {
public:
    struct Fields {
        PanelType type;
        QColor (*ink)(const QPalette&) = nullptr;
        double opacity = 1;
        // The text keeps its whole width; else it gives way to the row and elides.
        bool keepsWidth = false;
    };

    explicit RowText(Fields fields) : fields_(std::move(fields)) {
        setSizePolicy(fields_.keepsWidth ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setText(QString text) {
        text_ = std::move(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        return {whole(QFontMetricsF(fields_.type.font).horizontalAdvance(text_)), whole(line())};
    }
    QSize minimumSizeHint() const override { return {fields_.keepsWidth ? sizeHint().width() : 0, whole(line())}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setOpacity(fields_.opacity);
        painter.setPen(fields_.ink(palette()));
        drawPanelText(painter, fields_.type, text_, 0, (height() - line()) / 2, width());
    }

private:
    double line() const { return fields_.type.boxHeight(QFontMetricsF(fields_.type.font).height()); }

    Fields fields_;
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
    // The row's text in the accent colour, in the panel's body font on its natural line (a type
    // without a line height).
    PanelType body = panelType(13, QFont::Normal);
    body.lineHeight = 0;
    text_ = new RowText({.type = body, .ink = &PanelStyle::accent});
    // The waiting update's version: panel type 12 on lines of 12 × 1.6, in the row's foreground at 0.7.
    version_ = new RowText({.type = panelType(12, QFont::Normal, 12 * 1.6),
                            .ink = [](const QPalette& palette) { return palette.color(QPalette::WindowText); },
                            .opacity = 0.7,
                            .keepsWidth = true});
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
