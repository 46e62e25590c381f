#include "MacHost/Settings/SettingsPageBinding.hpp"

#include "Localization/Localization.hpp"
#include "MacHost/FocusReview/ReviewPage.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <QObject>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace MacHost {
namespace {

// Calls `refresh` at every change of the controller's published state until `page` goes.
void follow(QObject& page, const std::shared_ptr<AppController>& controller, std::function<void()> refresh) {
    AppController& c = *controller;
    auto tokens = std::make_shared<std::vector<std::function<void()>>>();
    const auto watch = [&](auto& published) {
        const std::uint64_t token = published.observe([refresh](const auto&) { refresh(); });
        tokens->push_back([&published, token] { published.stopObserving(token); });
    };
    watch(c.settings);
    watch(c.accessibilityGranted);
    watch(c.settingsFailure);
    watch(c.widgetFailure);
    watch(c.launchAtLogin);
    watch(c.modelIssue);
    const std::uint64_t updates = c.updater().observeStatus([refresh](const AppUpdateStatus&) { refresh(); });
    tokens->push_back([&c, updates] { c.updater().stopObservingStatus(updates); });
    std::weak_ptr<AppController> weak = controller;
    QObject::connect(&page, &QObject::destroyed, [weak, tokens] {
        if (const auto alive = weak.lock())
            for (const auto& stop : *tokens) stop();
    });
}

SettingsLaunchRow::Actions launchActions(const std::weak_ptr<AppController>& weak,
                                         const std::shared_ptr<Platform::SystemSettings>& settings) {
    return {[weak](bool enabled) {
                if (auto controller = weak.lock()) controller->setLaunchAtLogin(enabled);
            },
            [settings] {
                if (settings) settings->open(Platform::SystemSettingsAddress::loginItems);
            }};
}

}  // namespace

std::unique_ptr<SettingsGeneralPage> makeGeneralPage(const std::shared_ptr<AppController>& controller,
                                                     SettingsPageServices services) {
    std::weak_ptr<AppController> weak = controller;
    auto shared = std::make_shared<SettingsPageServices>(std::move(services));
    SettingsGeneralPage::Actions actions;
    actions.pickLanguage = [weak, shared](std::optional<Localization::Language> language) {
        auto c = weak.lock();
        if (!c) return;
        const LanguageChangeSteps steps{
            .storeInSettings = [&](std::optional<Localization::Language> l) {
                c->settings.modify([&](HostSettings& settings) { settings.language = l; });
            },
            .setPreference = [](std::optional<Localization::Language> l) { Localization::setPreference(l); },
            .applyBundleLanguage = [&](std::optional<Localization::Language> l) {
                if (!shared->defaults) return;
                try {
                    AppController::applyBundleLanguage(*shared->defaults, l);
                } catch (const std::exception& error) {
                    c->settingsFailure = std::optional<std::string>(error.what());
                }
            },
            .saveSettings = [&] { c->saveSettings(); },
            .reloadActivityIndex = [&] {
                if (c->activityIndex()) c->activityIndex()->reload();
            },
            .languageChanged = c->languageChanged,
            .publishWidget = [&](bool force) { c->publishWidget(force); },
        };
        changeLanguage(steps, language);
    };
    actions.launch = launchActions(weak, shared->systemSettings);
    actions.update = {[weak] {
                          if (auto c = weak.lock()) c->updater().check();
                      },
                      [weak] {
                          if (auto c = weak.lock()) restartToUpdate(c->updater());
                      }};
    auto page = std::make_unique<SettingsGeneralPage>(std::move(actions));
    SettingsGeneralPage* raw = page.get();
    const auto refresh = [weak, raw] {
        auto c = weak.lock();
        if (!c) return;
        SettingsGeneralPage::State state;
        state.language = c->settings->language;
        state.systemLanguage = Localization::system();
        state.settingsFailure = *c->settingsFailure;
        state.widgetFailure = *c->widgetFailure;
        state.launch = *c->launchAtLogin;
        state.update = updateRowInput(c->updater());
        state.timeZone = Platform::Calendar::hostTimeZoneIdentifier();
        raw->setState(state);
    };
    follow(*page, controller, refresh);
    refresh();
    return page;
}

std::unique_ptr<SettingsPrivacyPage> makePrivacyPage(const std::shared_ptr<AppController>& controller,
                                                     SettingsPageServices services) {
    std::weak_ptr<AppController> weak = controller;
    auto shared = std::make_shared<SettingsPageServices>(std::move(services));
    SettingsPrivacyPage::Actions actions;
    actions.permission = {shared->requestPermissions, [shared](std::string_view anchor) {
                              if (shared->systemSettings) AppController::openSystem(*shared->systemSettings, anchor);
                          }};
    actions.openModelSettings = [shared] {
        if (shared->systemSettings) AppController::openAppleIntelligenceSettings(*shared->systemSettings);
    };
    actions.launch = launchActions(weak, shared->systemSettings);
    auto page = std::make_unique<SettingsPrivacyPage>(std::move(actions));
    SettingsPrivacyPage* raw = page.get();
    const std::string name = guideName(shared->info);
    const auto refresh = [weak, raw, shared, name] {
        auto c = weak.lock();
        if (!c) return;
        raw->setState({*c->accessibilityGranted, *c->modelIssue, *c->launchAtLogin, name, shared->bundle});
    };
    follow(*page, controller, refresh);
    refresh();
    return page;
}

std::unique_ptr<SettingsAppearancePage> makeAppearancePage(const std::shared_ptr<AppController>& controller) {
    std::weak_ptr<AppController> weak = controller;
    SettingsAppearancePage::Actions actions;
    actions.pickShape = [weak](TolviShape shape) {
        auto c = weak.lock();
        if (!c) return;
        c->settings.modify([&](HostSettings& settings) { settings.theme.shape = shape; });
        c->saveSettings();
    };
    actions.pickColor = [weak](TolviColor color) {
        auto c = weak.lock();
        if (!c) return;
        c->settings.modify([&](HostSettings& settings) { settings.theme.color = color; });
        c->saveSettings();
    };
    auto page = std::make_unique<SettingsAppearancePage>(std::move(actions));
    SettingsAppearancePage* raw = page.get();
    const auto refresh = [weak, raw] {
        if (auto c = weak.lock()) raw->setTheme(c->settings->theme);
    };
    follow(*page, controller, refresh);
    refresh();
    return page;
}

SettingsPanel::Pages settingsPages(const std::shared_ptr<AppController>& controller, SettingsPageServices services,
                                   RecordPageMakers records) {
    std::weak_ptr<AppController> weak = controller;
    auto shared = std::make_shared<SettingsPageServices>(std::move(services));
    return [weak, shared, records = std::move(records)](SettingsPage page) -> std::unique_ptr<QWidget> {
        auto c = weak.lock();
        if (!c) return nullptr;
        switch (page) {
            case SettingsPage::review:
                if (records.review) return records.review();
                return std::make_unique<ReviewPage>(c->activityLog(), nullptr, nullptr);
            case SettingsPage::activity: return records.activity ? records.activity() : nullptr;
            case SettingsPage::general: return makeGeneralPage(c, *shared);
            case SettingsPage::appearance: return makeAppearancePage(c);
            case SettingsPage::privacy: return makePrivacyPage(c, *shared);
        }
        return nullptr;
    };
}

}  // namespace MacHost
