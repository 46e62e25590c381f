#pragma once

// The AT-SPI layer's D-Bus wire: the names it calls, owned messages and pending calls, and readers
// of the replies. Only the layer's own files include this header.

#include "Platform/Accessibility/AccessibilityValue.hpp"

#include <dbus/dbus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::AtspiWire {

inline constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* nullPath = "/org/a11y/atspi/null";
inline constexpr const char* registryName = "org.a11y.atspi.Registry";
inline constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
inline constexpr const char* componentInterface = "org.a11y.atspi.Component";
inline constexpr const char* textInterface = "org.a11y.atspi.Text";
inline constexpr const char* valueInterface = "org.a11y.atspi.Value";
inline constexpr const char* documentInterface = "org.a11y.atspi.Document";
inline constexpr const char* applicationInterface = "org.a11y.atspi.Application";
inline constexpr const char* hyperlinkInterface = "org.a11y.atspi.Hyperlink";
inline constexpr const char* collectionInterface = "org.a11y.atspi.Collection";
inline constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

// The interfaces an element implements, as far as the reads care.
enum Interfaces : std::uint32_t {
    hasComponent = 1,
    hasText = 2,
    hasValue = 4,
    hasDocument = 8,
    hasHyperlink = 16,
};

struct MessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

struct PendingRelease {
    void operator()(DBusPendingCall* pending) const {
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
    }
};
using Pending = std::unique_ptr<DBusPendingCall, PendingRelease>;

// The reply of `pending` once it came, when it is a method return; none otherwise (no call, an
// error, a timeout). `unanswered`, when given, is set when the call went unanswered within its
// timeout.
Message collect(Pending& pending, bool* unanswered = nullptr);

// The first argument of a successful reply, with variants unwrapped.
bool firstArgument(DBusMessage* reply, DBusMessageIter& iter);
void unwrap(DBusMessageIter& iter);
std::optional<std::string> stringAt(DBusMessageIter iter);
std::optional<double> numberAt(DBusMessageIter iter);

struct Reference {
    std::string owner;
    std::string path;
};

// An object reference "(so)".
std::optional<Reference> referenceAt(DBusMessageIter iter);
// An array "a(so)".
std::vector<Reference> referencesAt(DBusMessageIter iter);
// A dictionary "a{ss}" or "a{sv}" of texts.
std::map<std::string, std::string, std::less<>> textsAt(DBusMessageIter iter);
// A property dictionary "a{sv}": each value's iterator, by name.
std::map<std::string, DBusMessageIter, std::less<>> propertiesAt(DBusMessageIter iter);
// Four integers, as one structure "(iiii)" or as four arguments.
std::optional<AccessibilityRect> rectangleIn(DBusMessage* reply);
std::uint64_t statesIn(DBusMessage* reply);
std::uint32_t interfacesIn(DBusMessage* reply);
std::optional<std::string> textIn(DBusMessage* reply);
std::optional<double> numberIn(DBusMessage* reply);

}  // namespace Platform::AtspiWire
