// The settings window on its activity page for the desktop tests (Tests/MacHost/Settings/
// SettingsDesktopTests): a controller over fakes whose activity index holds a week of four linked
// and two unlinked activities, and a link opener that writes each URL it is handed, one a line, to
// the file named by TOLVI_LINK_LOG instead of starting a program. Its texts are in simplified Chinese. It prints "ready" once the window
// shows and runs until a signal ends it.

#include "Localization/Localization.hpp"
#include "MacHost/Settings/SettingsControllerFixture.hpp"
#include "MacHost/Settings/SettingsPageBinding.hpp"
#include "MacHost/Settings/SettingsPanel.hpp"
#include "MacHost/Timeline/ActivityIndexPage.hpp"
#include "MacHost/Timeline/LinkOpener.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"

#include <QApplication>
#include <QTimer>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const char* log = ::getenv("TOLVI_LINK_LOG");
    const std::string linkLog = log ? log : "";

    MacHost::testing::SettingsController f;
    // The interface in simplified Chinese, whatever the session's locale.
    Localization::setPreference(Localization::Language::simplifiedChinese);
    f.controller->accessibilityGranted = true;
    f.controller->settingsPage = MacHost::SettingsPage::activity;

    auto opener = std::make_shared<const MacHost::LinkOpener>(
        [linkLog](const Platform::Url& url) {
            std::ofstream(linkLog, std::ios::app) << url.absoluteString() << '\n';
            return true;
        },
        [](std::string_view) { return true; });
    const std::shared_ptr<MacHost::AppController> controller = f.controller;
    const std::shared_ptr<MacHost::ActivityIndexModel> model = controller->activityIndex();
    const Platform::Calendar& calendar = model->calendar();
    const double today = calendar.startOfDay(f.clock->now()).secondsSinceReference;
    constexpr double hour = 3600;
    using MacHost::Testing::indexEntry;
    using MacHost::Testing::linkedEntry;
    using MacHost::Testing::projectEntry;
    const std::vector<MacHost::Testing::IndexEntry> entries = {
        linkedEntry(projectEntry("p1", "main.cpp — Tolvi", "tolvi", 9 * hour), "https://example.com/main"),
        projectEntry("p2", "view.cpp", "tolvi", 8 * hour),
        linkedEntry(indexEntry("m1", "tolvi release notes", "Browser", 7 * hour), "https://example.com/notes"),
        projectEntry("q1", "lib.rs", "ferry", -20 * hour),
        linkedEntry(indexEntry("w1", "Weather in Berlin", "Browser", -40 * hour), "https://example.org/w"),
        linkedEntry(indexEntry("w2", "Mail to the landlord", "Mail", -90 * hour), "https://example.org/m"),
    };
    model->index = MacHost::Testing::indexOf(entries, today, model->range(), calendar);

    MacHost::RecordPageMakers records{
        .review = {},
        .activity = [controller, model, clock = f.clock, opener] {
            return std::make_unique<MacHost::ActivityIndexPage>(model, clock, opener, nullptr, nullptr);
        }};
    MacHost::SettingsSurface surface(controller, MacHost::settingsPages(controller, {}, records),
                                     [] { QApplication::quit(); });
    surface.setWindowTitle(QStringLiteral("Tolvi Settings"));
    surface.resize(900, 640);
    surface.show();
    surface.raise();
    surface.activateWindow();

    // The controller's executors run between the window's events.
    QTimer work;
    QObject::connect(&work, &QTimer::timeout, [&f] { f.settle(); });
    work.start(10);
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return application.exec();
}
