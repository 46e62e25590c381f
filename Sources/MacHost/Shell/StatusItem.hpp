#pragma once

// The application's one item in the desktop's status area: its tooltip (which is also its
// accessible label), its menu, where it sits on screen and the clicks on it.

#include <QMenu>
#include <QObject>
#include <QRect>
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

private:
    QSystemTrayIcon& tray_;
    QMetaObject::Connection connection_;
    std::optional<std::string> toolTip_;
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

    void setGeometry(QRect geometry) { geometry_ = geometry; }
    QMenu* menu() const { return menu_; }
    void click(Activation activation) { activated(activation); }

    int toolTipWrites = 0;
    int menusShown = 0;

private:
    std::optional<std::string> toolTip_;
    QMenu* menu_ = nullptr;
    QRect geometry_;
};

}  // namespace MacHost
