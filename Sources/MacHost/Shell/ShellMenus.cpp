#include "MacHost/Shell/ShellMenus.hpp"

#include "Localization/Localized.hpp"

#include <QApplication>
#include <QKeySequence>
#include <QMetaMethod>
#include <QMetaObject>

namespace MacHost {

namespace {

using Localization::localized;

constexpr const char* windowCommandProperty = "tolviWindowCommand";

MenuEntry separator(std::string menu = {}) {
    MenuEntry entry;
    entry.menu = std::move(menu);
    entry.separator = true;
    return entry;
}

// Copy and select all go to the widget that has the keyboard focus, as the edit menu's items do.
void sendToFocus(const char* slot) {
    if (QWidget* focus = QApplication::focusWidget()) {
        const int index = focus->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot).constData());
        if (index >= 0) focus->metaObject()->method(index).invoke(focus);
    }
}

}  // namespace

std::vector<MenuEntry> statusMenuEntries(const AppUpdater& updater) {
    std::vector<MenuEntry> entries;
    entries.push_back({"", localized("设置…"), "Ctrl+,", MenuCommand::settings, true, false});
    const bool distribution = updater.distributionBuild();
    if (distribution && updater.status().phase == AppUpdateStatus::Phase::ready) {
        entries.push_back({"", localized("重启以更新"), "", MenuCommand::restartToUpdate, true, false});
    } else {
        const auto* controller = updater.controller();
        const bool canCheck = distribution && controller != nullptr && controller->canCheckForUpdates();
        entries.push_back({"", localized("检查更新…"), "", MenuCommand::checkForUpdates, canCheck, false});
    }
    entries.push_back(separator());
    entries.push_back({"", localized("退出 Tolvi"), "Ctrl+Q", MenuCommand::quit, true, false});
    return entries;
}

std::vector<MenuEntry> mainMenuEntries() {
    const std::string edit = localized("编辑");
    const std::string window = localized("窗口");
    return {
        {"", localized("设置…"), "Ctrl+,", MenuCommand::settings, true, false},
        separator(),
        {"", localized("退出 Tolvi"), "Ctrl+Q", MenuCommand::quit, true, false},
        {edit, localized("拷贝"), "Ctrl+C", MenuCommand::copy, true, false},
        {edit, localized("全选"), "Ctrl+A", MenuCommand::selectAll, true, false},
        {window, localized("关闭"), "Ctrl+W", MenuCommand::close, true, false},
    };
}

void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries, const std::function<void(MenuCommand)>& run) {
    menu.clear();
    for (const auto& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(entry.title));
        if (!entry.shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(entry.shortcut)));
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, &menu, [run, command = entry.command] { run(command); });
    }
}

std::vector<QAction*> installWindowCommands(QWidget& window, const std::function<void(MenuCommand)>& run) {
    for (QAction* action : window.actions()) {
        if (action->property(windowCommandProperty).toBool()) {
            window.removeAction(action);
            action->deleteLater();
        }
    }
    std::vector<QAction*> added;
    for (const auto& entry : mainMenuEntries()) {
        if (entry.separator) continue;
        auto* action = new QAction(QString::fromStdString(entry.title), &window);
        action->setProperty(windowCommandProperty, true);
        action->setShortcut(QKeySequence(QString::fromStdString(entry.shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
        switch (entry.command) {
            case MenuCommand::copy:
                QObject::connect(action, &QAction::triggered, &window, [] { sendToFocus("copy()"); });
                break;
            case MenuCommand::selectAll:
                QObject::connect(action, &QAction::triggered, &window, [] { sendToFocus("selectAll()"); });
                break;
            default:
                QObject::connect(action, &QAction::triggered, &window, [run, command = entry.command] { run(command); });
        }
        window.addAction(action);
        added.push_back(action);
    }
    return added;
}

}  // namespace MacHost
