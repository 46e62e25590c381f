#include "MacHost/Shell/IconReviewDelegate.hpp"

#include "MacHost/Shell/IconReviewPanel.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace MacHost {

namespace {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

IconReviewDelegate::IconReviewDelegate(Localization::Language language, Options options)
    : model_(language), options_(std::move(options)) {
    if (!options_.quit) options_.quit = [] { QCoreApplication::quit(); };
}

IconReviewDelegate::~IconReviewDelegate() {
    terminate();
    model_.setRender({});
}

void IconReviewDelegate::launch() {
    // The tray stays when the window closes; the window is kept for the tray to bring back.
    QApplication::setQuitOnLastWindowClosed(false);

    tray_ = std::make_unique<QSystemTrayIcon>();
    mascot_ = std::make_unique<TrayMascot>(*tray_, options_.trayOptions ? options_.trayOptions() : TrayMascot::Options{});
    tray_->setToolTip(qt(statusTitle));
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) toggle();
                     });
    mascot_->setVisible(true);
    // The application's end tears the tool down first.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, tray_.get(), [this] { terminate(); });

    model_.setRender([this](Expression state, const AppTheme& theme, int frame) { render(state, theme, frame); });
    model_.refresh();

    popover_ = std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    auto* popoverLayout = new QVBoxLayout(popover_.get());
    popoverLayout->setContentsMargins(0, 0, 0, 0);
    popoverLayout->addWidget(new IconReviewPanel(model_, options_.quit, popover_.get()));

    auto window = std::make_unique<IconReviewWindow>(model_, options_.quit);
    windowPanel_ = &window->panel();
    window_ = std::move(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());

    playback_ = std::make_unique<QTimer>();
    playback_->setTimerType(Qt::PreciseTimer);
    playback_->setInterval(1000 / 60);
    QObject::connect(playback_.get(), &QTimer::timeout, playback_.get(), [this] { model_.tick(); });
    playback_->start();

    if (options_.notifications) {
        controlObserver_ = options_.notifications->observe(
            std::string(reviewCommandName), [this](const std::optional<std::string>& object) { applyCommand(object); });
    }

    window_->show();
    window_->raise();
    window_->activateWindow();
}

void IconReviewDelegate::render(Expression state, const AppTheme& theme, int frame) {
    if (!tray_ || !mascot_) return;
    mascot_->animator().showReviewFrame(state, theme, frame);
    tray_->setToolTip(QString::fromStdString(statusLabel(state, theme, frame)));
}

void IconReviewDelegate::toggle() {
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    if (!popover_) return;
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    popover_->adjustSize();
    const QRect icon = tray_ ? tray_->geometry() : QRect();
    const QPoint anchor = icon.isValid() ? QPoint(icon.center().x() - popover_->width() / 2, icon.bottom())
                                         : QCursor::pos();
    popover_->move(anchor);
    popover_->show();
    popover_->activateWindow();
}

void IconReviewDelegate::applyCommand(const std::optional<std::string>& object) {
    if (!object) return;
    const std::optional<ReviewCommand> command = parseReviewCommand(*object);
    if (!command) return;
    model_.apply(*command);
}

void IconReviewDelegate::terminate() {
    if (terminated_) return;
    terminated_ = true;
    if (playback_) playback_->stop();
    if (controlObserver_ && options_.notifications) options_.notifications->remove(*controlObserver_);
    controlObserver_.reset();
    if (mascot_) {
        mascot_->animator().stopObserving();
        mascot_->animator().stopAnimation();
    }
}

}  // namespace MacHost
