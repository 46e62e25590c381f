#pragma once

// The icon-review tool: a developer tool that shows the mascot frame by frame in the tray, in a
// review window and in a popover from the tray icon, and follows review commands that outside
// scripts post as distributed notifications. It opens no store and records nothing. Main thread
// only.

#include "MacHost/Shell/IconReviewModel.hpp"
#include "MacHost/Shell/TrayMascot.hpp"
#include "Platform/Desktop/DistributedNotifications.hpp"

#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MacHost {

class IconReviewPanel;

class IconReviewDelegate {
public:
    struct Options {
        // Where review commands come from; none hears none.
        std::shared_ptr<Platform::DistributedNotifications> notifications{};
        // The tray mascot's timer, clock and tray check (the application's when none).
        std::function<TrayMascot::Options()> trayOptions{};
        // Ends the application (QCoreApplication::quit when none).
        std::function<void()> quit{};
    };

    IconReviewDelegate(Localization::Language language, Options options);
    ~IconReviewDelegate();
    IconReviewDelegate(const IconReviewDelegate&) = delete;
    IconReviewDelegate& operator=(const IconReviewDelegate&) = delete;

    // Builds the tool: the tray icon with the mascot, the popover, the review window (shown), the
    // 60 Hz playback and the command observer.
    void launch();
    // Brings the review window up, then opens the popover at the tray icon, or closes it when open.
    void toggle();
    // Applies a review command given as the notification's object; anything but a valid command
    // changes nothing.
    void applyCommand(const std::optional<std::string>& object);
    // Stops the playback, the command observer and the tray mascot's animation.
    void terminate();

    IconReviewModel& model() { return model_; }
    QSystemTrayIcon* tray() const { return tray_.get(); }
    TrayMascot* mascot() const { return mascot_.get(); }
    QWidget* reviewWindow() const { return window_.get(); }
    IconReviewPanel* reviewPanel() const { return windowPanel_; }
    QWidget* popover() const { return popover_.get(); }
    const QTimer* playback() const { return playback_.get(); }

private:
    void render(Expression state, const AppTheme& theme, int frame);

    IconReviewModel model_;
    Options options_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TrayMascot> mascot_;
    std::unique_ptr<QWidget> popover_;
    std::unique_ptr<QWidget> window_;
    IconReviewPanel* windowPanel_ = nullptr;
    std::unique_ptr<QTimer> playback_;
    std::optional<Platform::DistributedNotifications::Token> controlObserver_;
    bool terminated_ = false;
};

}  // namespace MacHost
