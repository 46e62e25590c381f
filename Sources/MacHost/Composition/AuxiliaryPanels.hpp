#pragma once

// The application's one settings window: made on first use and kept for the life of the process;
// closing it hides it. Showing it reads the launch state and the permission again and tells the two
// page models of the window whether their page is the one on screen. Main thread only.

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/Settings/SettingsPanel.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace MacHost {

// The window's height for a surface `surfaceHeight` tall: at most the limit max(available − 24,
// 300), where the available height is the screen's (the surface's own height without a screen);
// a surface taller than the limit scrolls.
struct SettingsWindowSize {
    int limit = 0;
    int height = 0;
    bool scrolls = false;

    friend bool operator==(const SettingsWindowSize&, const SettingsWindowSize&) = default;
};
SettingsWindowSize settingsWindowSize(int surfaceHeight, std::optional<int> availableHeight);

// The frameless, translucent top-level window around the surface; dragging its background moves
// it. Closing hides it and calls `onClose`; becoming the active window calls `onActivate`.
class SettingsWindow : public QWidget {
public:
    SettingsWindow();

    std::function<void()> onClose;
    std::function<void()> onActivate;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> dragOffset_;
};

class AuxiliaryPanels {
public:
    struct Options {
        // The views of the pages.
        SettingsPanel::Pages pages;
        // The screen's available height; the primary screen's when empty (none without a screen).
        std::function<std::optional<int>()> availableHeight;
    };

    AuxiliaryPanels(std::shared_ptr<AppController> controller, Options options);
    ~AuxiliaryPanels();
    AuxiliaryPanels(const AuxiliaryPanels&) = delete;
    AuxiliaryPanels& operator=(const AuxiliaryPanels&) = delete;

    // Makes the window when needed and brings it to the front.
    void showSettings();
    // Stops following the window's activation and closing, then closes it when it exists.
    void shutdown();
    // Titles the window in the current interface language and redraws its texts.
    void languageChanged();

    // The window's identifier, also its object name.
    static constexpr const char* settingsIdentifier = "app.tolvi.settings";

    // The window, once made.
    SettingsWindow* window() const { return window_.get(); }
    SettingsSurface* surface() const { return surface_; }
    // The scroll area around the surface when it is taller than the screen allows.
    QScrollArea* scrollArea() const { return scroll_; }

private:
    void createWindow();
    void refreshController();
    void tellPageModels();

    std::shared_ptr<AppController> controller_;
    Options options_;
    std::unique_ptr<SettingsWindow> window_;
    SettingsSurface* surface_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // Whether the window's activation and closing still reach this host.
    std::shared_ptr<bool> observing_;
};

}  // namespace MacHost
