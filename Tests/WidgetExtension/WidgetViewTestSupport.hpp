#pragma once

// Shared pieces of the widget view tests: a fixed interface language and time zone for one test,
// instants from ISO texts, and PNGs of renders for a person to look at.

#include "Localization/Localization.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/IsoTime.hpp"
#include "Localization/PreferenceScope.hpp"

#include <QImage>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace WidgetExtension::Testing {

inline Platform::Instant iso(const char* text) {
    std::optional<Platform::Instant> instant = Platform::IsoTime::parse(text);
    if (!instant) throw std::invalid_argument(text);
    return *instant;
}

// The process's current zone fixed to `identifier` while the scope lives.
class ZoneScope {
public:
    explicit ZoneScope(std::string identifier)
        : saved_(Platform::Calendar::setCurrentZoneSource([identifier] { return identifier; })) {}
    ~ZoneScope() { Platform::Calendar::setCurrentZoneSource(saved_); }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    Platform::Calendar::ZoneSource saved_;
};

// The folder "WidgetRenders" beside the test program, created when missing.
std::filesystem::path rendersFolder();

// Whether the image has at least two different pixels.
bool hasMoreThanOneColour(const QImage& image);

}  // namespace WidgetExtension::Testing
