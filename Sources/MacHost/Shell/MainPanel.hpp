#pragma once

// The popover's content: the restart-to-update row above the day's focus diagnosis, on the panel
// surface, in the panels' primary ink. Main thread only.

#include "MacHost/Composition/AppUpdates.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace MacHost {

class AppController;
class DiagnosisPanel;
class PanelSurface;
class SiteIcons;
class SourceIcon;

// What the update row shows for an updater's build kind and status.
struct PanelUpdateEntryShown {
    // Only a distribution build with an update ready to install shows the row.
    bool visible = false;
    // The localised "restart to update" text.
    std::string text;
    // The version of the waiting update, when the status names one.
    std::optional<std::string> version;
    // The text, then " · " and the version when there is one.
    std::string accessibleName;

    bool operator==(const PanelUpdateEntryShown&) const = default;
};

PanelUpdateEntryShown panelUpdateEntryShown(bool distributionBuild, const AppUpdateStatus& status);

// The restart-to-update row: a full-row button with the text in the accent colour and the version,
// if any, at the right edge. Empty and without height unless the updater's status shows it; follows
// every status change: a press restarts to update (restartToUpdate, which decides on the status at
// the press, so a press after the phase left `ready` does nothing); while empty, its button is hidden and the row is 0 tall. The updater must
// outlive the row.
class PanelUpdateEntry : public QWidget {
public:
    explicit PanelUpdateEntry(AppUpdater& updater, QWidget* parent = nullptr);
    ~PanelUpdateEntry() override;

    const PanelUpdateEntryShown& shown() const { return shown_; }
    // The row's button ("tolvi.update"); hidden while the row is empty.
    QAbstractButton* button() const { return button_; }

    static constexpr double outer = 6;
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 7;
    static constexpr double radius = 6;

private:
    class RowText;

    void follow();

    AppUpdater& updater_;
    std::uint64_t token_ = 0;
    PanelUpdateEntryShown shown_;
    QAbstractButton* button_;
    RowText* text_;
    RowText* version_;
};

// The popover's root over the application's controller: the update row on the controller's updater
// above the diagnosis panel on the controller and its focus-analysis feed, both following their
// published changes. Each time it is shown it asks the controller to check the accessibility
// permission again, so a permission granted meanwhile takes effect at once.
class MainPanel : public QWidget {
public:
    MainPanel(std::shared_ptr<AppController> controller, std::shared_ptr<SiteIcons> sites,
              std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    ~MainPanel() override;

    PanelUpdateEntry& updateEntry() const { return *updateEntry_; }
    DiagnosisPanel& diagnosis() const { return *diagnosis_; }
    PanelSurface& surface() const { return *surface_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyInk();

    std::shared_ptr<AppController> controller_;
    QWidget* column_;
    PanelUpdateEntry* updateEntry_;
    DiagnosisPanel* diagnosis_;
    PanelSurface* surface_;
};

}  // namespace MacHost
