#pragma once

#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Session/NotificationCenter.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The desktop's colour scheme; unknown when the desktop does not say (the views then go by their
// palette).
enum class ColorScheme { unknown, light, dark };

// The notifications of Appearance's center, posted on the main thread.
namespace AppearanceNotification {
// The colour scheme changed.
inline constexpr std::string_view colorSchemeChanged = "AppleInterfaceThemeChangedNotification";
// The reduce-motion setting changed.
inline constexpr std::string_view accessibilityDisplayOptionsChanged =
    "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";
}  // namespace AppearanceNotification

// The desktop's appearance settings. The values may be read from any thread.
class Appearance {
public:
    virtual ~Appearance() = default;

    virtual ColorScheme colorScheme() const = 0;

    // Whether the user asked the desktop to reduce motion.
    virtual bool reduceMotion() const = 0;

    // Where changes are posted; observers run on the main thread, after the new value is in place.
    virtual NotificationCenter& center() = 0;
};

// Settings driven by the test: a change sets the value and posts its notification on the main
// thread.
class ScriptedAppearance final : public Appearance {
public:
    explicit ScriptedAppearance(std::shared_ptr<MainThread> mainThread);

    ColorScheme colorScheme() const override { return scheme_; }
    bool reduceMotion() const override { return reduceMotion_; }
    NotificationCenter& center() override { return *center_; }

    void setColorScheme(ColorScheme scheme);
    void setReduceMotion(bool on);

private:
    std::shared_ptr<MainThread> mainThread_;
    std::shared_ptr<LocalNotificationCenter> center_;
    std::atomic<ColorScheme> scheme_{ColorScheme::unknown};
    std::atomic<bool> reduceMotion_{false};
};

// The settings the XDG desktop portal gives on the session bus: ("org.freedesktop.appearance",
// "color-scheme") 1 is dark, any other value light; reduce motion is ("org.gnome.desktop.interface",
// "enable-animations") false. Both are read once at the start and then follow the portal's
// SettingChanged signal, taken only from the portal's name owner. Without a bus, a portal or the
// setting: scheme unknown, reduce motion off, and no error.
class PortalAppearance final : public Appearance {
public:
    struct Options {
        std::optional<std::string> sessionBusAddress{};  // the user's session bus when none
        std::uint64_t readTimeoutMicroseconds = 2'000'000;
    };

    PortalAppearance(std::shared_ptr<MainThread> mainThread, Options options);
    ~PortalAppearance() override;

    ColorScheme colorScheme() const override;
    bool reduceMotion() const override;
    NotificationCenter& center() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Platform
