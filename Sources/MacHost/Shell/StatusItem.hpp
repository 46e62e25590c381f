#pragma once

// The application's one item in the desktop's status area: its tooltip (which is also its
// accessible label), its menu, where it sits on screen and the clicks on it.

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Composition/Expression.hpp"

#include <QMenu>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>
#include <string>

namespace MacHost {

class StatusItem {
public:
    // A plain click, a click with Ctrl held, or the context click (right button).
    enum class Activation { trigger, controlTrigger, context };

    virtual ~StatusItem() = default;

    // The tooltip and accessible label; none before the first set.
    virtual std::optional<std::string> toolTip() const = 0;
    virtual void setToolTip(const std::string& text) = 0;
    // The status menu; status hosts show it themselves on a context click, so it stays attached.
    // The item does not own it.
    virtual void setMenu(QMenu* menu) = 0;
    // Pops the attached menu up at the item.
    virtual void showMenu() = 0;
    // Whether the host opens the attached menu by itself on a context click.
    virtual bool hostShowsContextMenu() const = 0;
    // The item's global geometry; empty when the host does not say.
    virtual QRect geometry() const = 0;
    // The item's width in the bar, in points; a square item (as tall as the bar) at first.
    virtual double length() const = 0;
    virtual void setLength(double length) = 0;
    // The size of the item's button, where its mascot is placed: the item's length by the bar's
    // thickness.
    virtual QSize bounds() const = 0;

    // The thickness of the bar where the host does not say; a new item is this wide too.
    static constexpr int barThickness = 22;

    // Called on every click on the item.
    void onActivated(std::function<void(Activation)> handler) { handler_ = std::move(handler); }

protected:
    void activated(Activation activation) {
        if (handler_) handler_(activation);
    }

private:
    std::function<void(Activation)> handler_;
};

// The item as a tray icon. A click with Ctrl held counts as a control click.
class TrayStatusItem final : public StatusItem {
public:
    // `tray` must outlive the item.
    explicit TrayStatusItem(QSystemTrayIcon& tray);
    ~TrayStatusItem() override;

    std::optional<std::string> toolTip() const override { return toolTip_; }
    void setToolTip(const std::string& text) override;
    void setMenu(QMenu* menu) override;
    void showMenu() override;
    bool hostShowsContextMenu() const override { return true; }
    QRect geometry() const override;
    // The tray host sizes its icons itself: the length is kept for the mascot's placement only.
    double length() const override { return length_; }
    void setLength(double length) override { length_ = length; }
    // The length by the bar's thickness. The icon is the whole button, so nothing is placed in it;
    // and the host's geometry costs a round trip to the display server, which a refresh every
    // second should not make for a frame that is only kept.
    QSize bounds() const override { return {static_cast<int>(length_), barThickness}; }

private:
    QSystemTrayIcon& tray_;
    QMetaObject::Connection connection_;
    std::optional<std::string> toolTip_;
    double length_ = barThickness;
};

// An item that tests click, place and read.
class ScriptedStatusItem final : public StatusItem {
public:
    std::optional<std::string> toolTip() const override { return toolTip_; }
    void setToolTip(const std::string& text) override {
        toolTip_ = text;
        ++toolTipWrites;
    }
    void setMenu(QMenu* menu) override { menu_ = menu; }
    // Counts the request; the menu is not run.
    void showMenu() override { ++menusShown; }
    bool hostShowsContextMenu() const override { return false; }
    QRect geometry() const override { return geometry_; }
    double length() const override { return length_; }
    void setLength(double length) override {
        length_ = length;
        ++lengthWrites;
    }
    QSize bounds() const override { return {static_cast<int>(length_), barThickness}; }

    void setGeometry(QRect geometry) { geometry_ = geometry; }
    QMenu* menu() const { return menu_; }
    void click(Activation activation) { activated(activation); }

    int toolTipWrites = 0;
    int lengthWrites = 0;
    int menusShown = 0;

private:
    std::optional<std::string> toolTip_;
    QMenu* menu_ = nullptr;
    QRect geometry_;
    double length_ = barThickness;
};

// The mascot inside the status item's button.
class StatusView {
public:
    virtual ~StatusView() = default;
    // Shows `state` in `theme` and answers the width the mascot takes.
    virtual int update(const AppTheme& theme, Expression state) = 0;
    // Where the mascot sits in the button.
    virtual QRect frame() const = 0;
    virtual void setFrame(const QRect& frame) = 0;
    // Stops the mascot's animation and its observations for good.
    virtual void stopAnimation() = 0;
};

class TrayMascot;

// The mascot drawn as the tray icon: the icon is the whole button, so the frame is only kept.
class TrayStatusView final : public StatusView {
public:
    // `mascot` must outlive the view.
    explicit TrayStatusView(TrayMascot& mascot) : mascot_(mascot) {}

    int update(const AppTheme& theme, Expression state) override;
    QRect frame() const override { return frame_; }
    void setFrame(const QRect& frame) override { frame_ = frame; }
    void stopAnimation() override;

private:
    TrayMascot& mascot_;
    QRect frame_;
};

// A view that tests read: what it was last asked to show and how often its frame was written.
class ScriptedStatusView final : public StatusView {
public:
    int update(const AppTheme& theme, Expression state) override {
        shownTheme = theme;
        shownState = state;
        ++updates;
        return width;
    }
    QRect frame() const override { return frame_; }
    void setFrame(const QRect& frame) override {
        frame_ = frame;
        ++frameWrites;
    }
    void stopAnimation() override { stopped = true; }

    int width = 18;
    std::optional<AppTheme> shownTheme;
    std::optional<Expression> shownState;
    int updates = 0;
    int frameWrites = 0;
    bool stopped = false;

private:
    QRect frame_;
};

}  // namespace MacHost
