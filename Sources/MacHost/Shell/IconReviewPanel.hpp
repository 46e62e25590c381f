#pragma once

// The icon-review tool's control panel and its menu-bar size previews. Main thread only.

#include "MacHost/Shell/IconReviewModel.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace MacHost {

class MenuBarStatusView;

// A status view on a light (white) or dark (sRGB white 0.12) bar, 110 × 30, showing the model's
// review frame in the bar's scheme. It follows the model while it is shown.
class StatusSizePreview : public QWidget {
public:
    StatusSizePreview(IconReviewModel& model, bool dark, QWidget* parent = nullptr);
    ~StatusSizePreview() override;

    MenuBarStatusView& statusView() const { return *status_; }
    // Shows the model's state, theme and frame.
    void sync();

    QSize sizeHint() const override { return {110, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    IconReviewModel& model_;
    bool dark_;
    MenuBarStatusView* status_;
    std::uint64_t observation_;
};

// The panel: title, notes, the two previews, the language, expression, shape and colour pickers,
// the frame read-out and scrubber, the playback buttons and quit. Its texts come from the mascot
// catalogue in the current interface language, tinted with the theme's accent.
class IconReviewPanel : public QWidget {
public:
    // `quit` ends the application.
    IconReviewPanel(IconReviewModel& model, std::function<void()> quit, QWidget* parent = nullptr);
    ~IconReviewPanel() override;

    QComboBox& languagePicker() const { return *language_; }
    QComboBox& expressionPicker() const { return *state_; }
    QComboBox& shapePicker() const { return *shape_; }
    QComboBox& colorPicker() const { return *color_; }
    QSlider& scrubber() const { return *slider_; }
    QPushButton& previousButton() const { return *previous_; }
    QPushButton& playButton() const { return *play_; }
    QPushButton& nextButton() const { return *next_; }
    QPushButton& resetButton() const { return *reset_; }
    QPushButton& quitButton() const { return *quit_; }
    QLabel& title() const { return *title_; }
    QLabel& caption() const { return *caption_; }
    QLabel& frameText() const { return *frameText_; }
    QLabel& timeText() const { return *timeText_; }
    StatusSizePreview& lightPreview() const { return *light_; }
    StatusSizePreview& darkPreview() const { return *dark_; }

    // Reads every text and value from the model and the catalogue again.
    void sync();

protected:
    void changeEvent(QEvent* event) override;

private:
    IconReviewModel& model_;
    std::uint64_t observation_;
    QLabel* title_;
    QLabel* isolated_;
    StatusSizePreview* light_;
    StatusSizePreview* dark_;
    QLabel* menubar_;
    QLabel* languageTitle_;
    QComboBox* language_;
    QLabel* caption_;
    QLabel* stateTitle_;
    QComboBox* state_;
    QLabel* shapeTitle_;
    QComboBox* shape_;
    QLabel* colorTitle_;
    QComboBox* color_;
    QLabel* frameText_;
    QLabel* timeText_;
    QSlider* slider_;
    QPushButton* previous_;
    QPushButton* play_;
    QPushButton* next_;
    QPushButton* reset_;
    QPushButton* quit_;
};

// The review window: 360 × 430, titled "Tolvi 图标验收", the panel scrolling inside when it is
// taller. Closing it only hides it.
class IconReviewWindow : public QWidget {
public:
    IconReviewWindow(IconReviewModel& model, std::function<void()> quit, QWidget* parent = nullptr);

    IconReviewPanel& panel() const { return *panel_; }

private:
    IconReviewPanel* panel_;
};

}  // namespace MacHost
