// ISO 8601 date-times on any bytes: what IsoTime::parse accepts is ASCII, and its instant is written
// by IsoTime::format as text that reads back to the same instant, the very input when that is
// already in the written form. Eight bytes are also taken as an instant to format and read back.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/Text.hpp"

#include <cmath>
#include <cstring>

namespace {

// "YYYY-MM-DDTHH:MM:SS.mmmZ", the form `format` writes.
bool isWrittenForm(std::string_view text) {
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

void checkParsed(std::string_view input) {
    const std::optional<Platform::Instant> instant = Platform::IsoTime::parse(input);
    if (!instant) return;
    Fuzz::check(Platform::Text::isAscii(input), "an ISO 8601 text is ASCII");
    Fuzz::check(std::isfinite(instant->secondsSinceReference), "a parsed instant is finite");
    std::string written;
    try {
        written = Platform::IsoTime::format(*instant);
    } catch (const Platform::EncodingError&) {
        // Only an offset can carry a four-digit year past 0000 or 9999.
        Fuzz::check(input.back() != 'Z', "an instant read from a UTC text can be written");
        return;
    }
    Fuzz::check(Platform::IsoTime::parse(written) == instant, "a written instant reads back");
    if (isWrittenForm(input)) Fuzz::check(written == input, "a text in the written form is written back unchanged");
}

void checkFormatted(const std::uint8_t* data, std::size_t size) {
    if (size != sizeof(double)) return;
    double seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    std::string written;
    try {
        written = Platform::IsoTime::format(Platform::Instant(seconds));
    } catch (const Platform::EncodingError&) {
        return;
    }
    Fuzz::check(isWrittenForm(written), "a written instant has the written form");
    const std::optional<Platform::Instant> back = Platform::IsoTime::parse(written);
    Fuzz::check(back.has_value(), "a written instant parses");
    Fuzz::check(std::fabs(back->secondsSinceReference - seconds) <= 0.0005 + std::fabs(seconds) * 1e-15,
                "a written instant reads back to the nearest millisecond");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkParsed(Fuzz::text(data, size));
    checkFormatted(data, size);
    return 0;
}
