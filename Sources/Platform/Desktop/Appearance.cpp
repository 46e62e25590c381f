#include "Platform/Desktop/Appearance.hpp"

#include "Platform/Desktop/SessionBus.hpp"
#include "Platform/Log/Log.hpp"
#include "Platform/Session/BusLoop.hpp"

#include <systemd/sd-bus.h>

#include <cstring>
#include <variant>

namespace Platform {

ScriptedAppearance::ScriptedAppearance(std::shared_ptr<MainThread> mainThread)
    : mainThread_(std::move(mainThread)), center_(std::make_shared<LocalNotificationCenter>()) {}

void ScriptedAppearance::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    mainThread_->post([center = center_] { center->post(AppearanceNotification::colorSchemeChanged); });
}

void ScriptedAppearance::setReduceMotion(bool on)
{
    reduceMotion_ = on;
    mainThread_->post([center = center_] { center->post(AppearanceNotification::accessibilityDisplayOptionsChanged); });
}

namespace {

const Log::Logger logger("Appearance");

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";
constexpr const char* interfaceNamespace = "org.gnome.desktop.interface";
constexpr const char* animationsKey = "enable-animations";

using SettingValue = std::variant<std::monostate, std::uint32_t, std::int32_t, bool>;

// Reads the value at the message's position, through the variants the portal wraps it in.
SettingValue readValue(sd_bus_message* message, int depth = 0)
{
    char type = 0;
    const char* contents = nullptr;
    if (depth > 3 || sd_bus_message_peek_type(message, &type, &contents) <= 0) return {};
    switch (type) {
    case SD_BUS_TYPE_VARIANT: {
        if (sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) <= 0) return {};
        SettingValue value = readValue(message, depth + 1);
        sd_bus_message_exit_container(message);
        return value;
    }
    case SD_BUS_TYPE_UINT32: {
        std::uint32_t value = 0;
        if (sd_bus_message_read_basic(message, type, &value) < 0) return {};
        return value;
    }
    case SD_BUS_TYPE_INT32: {
        std::int32_t value = 0;
        if (sd_bus_message_read_basic(message, type, &value) < 0) return {};
        return value;
    }
    case SD_BUS_TYPE_BOOLEAN: {
        int value = 0;
        if (sd_bus_message_read_basic(message, type, &value) < 0) return {};
        return value != 0;
    }
    default:
        return {};
    }
}

ColorScheme schemeOf(const SettingValue& value)
{
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return *number == 1 ? ColorScheme::dark : ColorScheme::light;
    if (const auto* number = std::get_if<std::int32_t>(&value)) return *number == 1 ? ColorScheme::dark : ColorScheme::light;
    return ColorScheme::unknown;
}

bool reduceMotionOf(const SettingValue& value)
{
    const auto* animations = std::get_if<bool>(&value);
    return animations != nullptr && !*animations;
}

}  // namespace

struct PortalAppearance::Impl {
    std::shared_ptr<MainThread> mainThread;
    std::shared_ptr<LocalNotificationCenter> center = std::make_shared<LocalNotificationCenter>();
    Options options;
    std::atomic<ColorScheme> scheme{ColorScheme::unknown};
    std::atomic<bool> reduceMotion{false};
    std::unique_ptr<BusLoop> loop;

    void post(std::string_view name)
    {
        mainThread->post([center = center, name = std::string(name)] { center->post(name); });
    }

    SettingValue read(sd_bus* bus, const char* space, const char* key)
    {
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        SettingValue value;
        if (sd_bus_message_new_method_call(bus, &call, portalName, portalPath, settingsInterface, "Read") >= 0
            && sd_bus_message_append(call, "ss", space, key) >= 0) {
            if (sd_bus_call(bus, call, options.readTimeoutMicroseconds, &error, &reply) >= 0) {
                value = readValue(reply);
            } else {
                // No portal, or a portal without the setting: the defaults hold.
                logger.info(std::string("No ") + space + " " + key + " from the desktop portal: "
                            + (error.message != nullptr ? error.message : "no answer"));
            }
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        return value;
    }

    void apply(std::string_view space, std::string_view key, const SettingValue& value)
    {
        if (space == appearanceNamespace && key == colorSchemeKey) {
            if (scheme.exchange(schemeOf(value)) != schemeOf(value)) post(AppearanceNotification::colorSchemeChanged);
        } else if (space == interfaceNamespace && key == animationsKey) {
            if (reduceMotion.exchange(reduceMotionOf(value)) != reduceMotionOf(value)) {
                post(AppearanceNotification::accessibilityDisplayOptionsChanged);
            }
        }
    }

    static int settingChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const char* space = nullptr;
        const char* key = nullptr;
        if (sd_bus_message_read(message, "ss", &space, &key) < 0) return 0;
        static_cast<Impl*>(userdata)->apply(space, key, readValue(message));
        return 0;
    }
};

PortalAppearance::PortalAppearance(std::shared_ptr<MainThread> mainThread, Options options)
    : impl_(std::make_unique<Impl>())
{
    impl_->mainThread = std::move(mainThread);
    impl_->options = std::move(options);
    std::string error;
    sd_bus* bus = openSessionBus(impl_->options.sessionBusAddress, error);
    if (bus == nullptr) {
        logger.info("No session bus for the desktop's appearance: " + error);
        return;
    }
    impl_->loop = std::make_unique<BusLoop>(bus);
    // Subscribed before reading, so that no change falls between the two. The bus routes only
    // signals whose sender owns the portal's name.
    if (sd_bus_match_signal(bus, nullptr, portalName, portalPath, settingsInterface, "SettingChanged",
                            &Impl::settingChanged, impl_.get())
        < 0) {
        logger.info("Cannot follow the desktop portal's settings");
    }
    impl_->scheme = schemeOf(impl_->read(bus, appearanceNamespace, colorSchemeKey));
    impl_->reduceMotion = reduceMotionOf(impl_->read(bus, interfaceNamespace, animationsKey));
    impl_->loop->start();
}

PortalAppearance::~PortalAppearance() { impl_->loop.reset(); }

ColorScheme PortalAppearance::colorScheme() const { return impl_->scheme; }

bool PortalAppearance::reduceMotion() const { return impl_->reduceMotion; }

NotificationCenter& PortalAppearance::center() { return *impl_->center; }

}  // namespace Platform
