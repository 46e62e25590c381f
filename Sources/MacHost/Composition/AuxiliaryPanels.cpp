#include "MacHost/Composition/AuxiliaryPanels.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/Timeline/ActivityIndexModel.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace MacHost {

SettingsWindowSize settingsWindowSize(int surfaceHeight, std::optional<int> availableHeight) {
    const int available = availableHeight.value_or(surfaceHeight);
    const int limit = std::max(available - 24, 300);
    return {limit, std::min(limit, surfaceHeight), surfaceHeight > limit};
}

// SettingsWindow

SettingsWindow::SettingsWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QString::fromLatin1(AuxiliaryPanels::settingsIdentifier));
}

bool SettingsWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && onActivate) onActivate();
    return QWidget::event(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; it is kept for the next show.
    event->accept();
    if (onClose) onClose();
}

void SettingsWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void SettingsWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - *dragOffset_);
    QWidget::mouseMoveEvent(event);
}

void SettingsWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

// AuxiliaryPanels

AuxiliaryPanels::AuxiliaryPanels(std::shared_ptr<AppController> controller, Options options)
    : controller_(std::move(controller)), options_(std::move(options)) {}

AuxiliaryPanels::~AuxiliaryPanels() {
    if (observing_) *observing_ = false;
}

void AuxiliaryPanels::createWindow() {
    auto window = std::make_unique<SettingsWindow>();
    window->setWindowTitle(QString::fromStdString(Localization::localized("Tolvi 设置")));
    SettingsWindow* raw = window.get();
    surface_ = new SettingsSurface(controller_, options_.pages, [raw] { raw->close(); });
    auto* layout = new QVBoxLayout(raw);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const QSize fitting = surface_->sizeHint();
    std::optional<int> available;
    if (options_.availableHeight) {
        available = options_.availableHeight();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        available = screen->availableGeometry().height();
    }
    const SettingsWindowSize size = settingsWindowSize(fitting.height(), available);
    if (size.scrolls) {
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setAutoFillBackground(false);
        scroll_->setWidget(surface_);
        layout->addWidget(scroll_);
        // The top of the surface shows first.
        scroll_->verticalScrollBar()->setValue(0);
    } else {
        layout->addWidget(surface_);
    }
    raw->setFixedSize(fitting.width() + (scroll_ ? scroll_->verticalScrollBar()->sizeHint().width() : 0),
                      size.height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        raw->move(area.center() - QPoint(raw->width() / 2, raw->height() / 2));
    }

    observing_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = observing_;
    raw->onActivate = [this, alive] {
        if (const auto live = alive.lock(); live && *live) refreshController();
    };
    raw->onClose = [this, alive] {
        if (const auto live = alive.lock(); !live || !*live) return;
        if (const auto& log = controller_->activityLog()) log->setVisible(false);
        if (const auto& index = controller_->activityIndex()) index->setVisible(false);
    };
    window_ = std::move(window);
}

void AuxiliaryPanels::refreshController() {
    controller_->refreshLaunchAtLogin();
    controller_->refreshAccessibilityPermission();
}

void AuxiliaryPanels::tellPageModels() {
    const SettingsPage page = *controller_->settingsPage;
    if (const auto& log = controller_->activityLog()) log->setVisible(page == SettingsPage::review);
    if (const auto& index = controller_->activityIndex()) index->setVisible(page == SettingsPage::activity);
}

void AuxiliaryPanels::showSettings() {
    if (!window_) createWindow();
    refreshController();
    window_->show();
    window_->raise();
    window_->activateWindow();
    tellPageModels();
}

void AuxiliaryPanels::shutdown() {
    if (observing_) *observing_ = false;
    if (window_) window_->close();
}

void AuxiliaryPanels::languageChanged() {
    if (!window_) return;
    window_->setWindowTitle(QString::fromStdString(Localization::localized("Tolvi 设置")));
    if (surface_) surface_->refresh();
}

}  // namespace MacHost
