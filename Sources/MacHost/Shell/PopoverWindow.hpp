#pragma once

// The popover: a frameless popup window that holds the focus panel and hangs below the status item.
// A click outside closes it (the popup's own behaviour); Escape is left to the shell's rules.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace MacHost {

// Where a window of `size` opens for a status item at `icon` (global; empty when unknown, then the
// `cursor` stands for it): centred on it horizontally, below it, or above it when it sits in the
// lower half of its screen, and moved inside the available area of the screen that holds it (the
// first screen when none does).
QPoint popoverPosition(QSize size, QRect icon, QPoint cursor, const std::vector<QRect>& availableAreas);

// A rectangle as "{{x, y}, {w, h}}", numbers in their shortest form.
std::string rectangleText(QRect rectangle);

class PopoverWindow final : public QWidget {
public:
    struct Handlers {
        std::function<void()> willClose;
        std::function<void()> didClose;
        std::function<void()> didShow;
    };

    explicit PopoverWindow(QWidget* parent = nullptr);
    ~PopoverWindow() override;

    // Takes `content`. The window is always as large as the content's size hint, following it as it
    // changes, and stays at its place at the status item while it grows or shrinks.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Shows the window at popoverPosition for `icon` on the current screens.
    void showAt(QRect icon);
    bool shown() const { return isVisible(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitContent();
    // Moves the window to popoverPosition for the item it was shown at.
    void place();

    QWidget* content_ = nullptr;
    // The item and the cursor of the last showAt.
    QRect icon_;
    QPoint cursor_;
    Handlers handlers_;
    bool closing_ = false;
};

}  // namespace MacHost
