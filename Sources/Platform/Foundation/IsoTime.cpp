#include "Platform/Foundation/IsoTime.hpp"

#include "Platform/Foundation/CivilDate.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace Platform::IsoTime {

namespace {

constexpr std::int64_t secondsPerDay = 86400;
// Unix seconds of 0000-01-01T00:00:00Z and of 10000-01-01T00:00:00Z.
constexpr std::int64_t firstShownUnixSecond = -62167219200;
constexpr std::int64_t pastLastShownUnixSecond = 253402300800;
constexpr std::int64_t referenceUnixSecond = 978307200;

// Reads text strictly from left to right.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Exactly `count` ASCII digits as a number.
    std::optional<unsigned> digits(std::size_t count) {
        if (text_.size() - position_ < count) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = text_[position_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        position_ += count;
        return value;
    }

    bool skip(char expected) {
        if (position_ < text_.size() && text_[position_] == expected) {
            ++position_;
            return true;
        }
        return false;
    }

    std::optional<char> peek() const {
        if (position_ < text_.size()) return text_[position_];
        return std::nullopt;
    }

    bool atEnd() const { return position_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

namespace {

[[noreturn]] void throwUnshown(double seconds) {
    throw EncodingError({}, "The instant " + numberText(seconds) + " has no ISO 8601 text with a four-digit year");
}

// Checks that `seconds` since the reference date lie near the years a four-digit year can show;
// this also keeps the conversions to integers defined.
void requireShowable(double seconds) {
    const double firstShown = static_cast<double>(firstShownUnixSecond - referenceUnixSecond);
    const double pastLastShown = static_cast<double>(pastLastShownUnixSecond - referenceUnixSecond);
    if (!(seconds >= firstShown - 1 && seconds <= pastLastShown + 1)) throwUnshown(seconds);
}

// "YYYY-MM-DDTHH:MM:SS" of a Unix second.
std::string dateAndTime(std::int64_t unixSecond, double seconds) {
    if (unixSecond < firstShownUnixSecond || unixSecond >= pastLastShownUnixSecond) throwUnshown(seconds);
    std::int64_t days = unixSecond / secondsPerDay;
    std::int64_t secondOfDay = unixSecond % secondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --days;
    }
    const CivilDate date = CivilDate::fromDays(days);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month, date.day, secondOfDay / 3600,
                       secondOfDay / 60 % 60, secondOfDay % 60);
}

}  // namespace

std::string format(Instant instant) {
    const double seconds = instant.secondsSinceReference;
    requireShowable(seconds);
    double whole = std::floor(seconds);
    // `seconds - whole` is exact; its milliseconds are taken to the nearest.
    auto milliseconds = static_cast<std::int64_t>(std::llround((seconds - whole) * 1000.0));
    auto unixSecond = static_cast<std::int64_t>(whole) + referenceUnixSecond;
    if (milliseconds == 1000) {
        milliseconds = 0;
        ++unixSecond;
    }
    return fmt::format("{}.{:03}Z", dateAndTime(unixSecond, seconds), milliseconds);
}

std::string formatWholeSeconds(Instant instant) {
    const double seconds = instant.secondsSinceReference;
    requireShowable(seconds);
    const auto unixSecond = static_cast<std::int64_t>(std::floor(seconds)) + referenceUnixSecond;
    return dateAndTime(unixSecond, seconds) + "Z";
}

std::optional<Instant> parse(std::string_view text) {
    Reader reader(text);
    auto year = reader.digits(4);
    if (!year || !reader.skip('-')) return std::nullopt;
    auto month = reader.digits(2);
    if (!month || !reader.skip('-')) return std::nullopt;
    auto day = reader.digits(2);
    if (!day || !reader.skip('T')) return std::nullopt;
    auto hour = reader.digits(2);
    if (!hour || !reader.skip(':')) return std::nullopt;
    auto minute = reader.digits(2);
    if (!minute || !reader.skip(':')) return std::nullopt;
    auto second = reader.digits(2);
    if (!second) return std::nullopt;

    unsigned milliseconds = 0;
    if (reader.skip('.')) {
        std::size_t count = 0;
        while (auto digit = reader.digits(1)) {
            if (count < 3) milliseconds = milliseconds * 10 + *digit;
            ++count;
        }
        if (count == 0) return std::nullopt;
        for (; count < 3; ++count) milliseconds *= 10;
    }

    std::int64_t offsetSeconds = 0;
    if (!reader.skip('Z')) {
        auto sign = reader.peek();
        if (sign != '+' && sign != '-') return std::nullopt;
        reader.skip(*sign);
        auto offsetHours = reader.digits(2);
        if (!offsetHours || !reader.skip(':')) return std::nullopt;
        auto offsetMinutes = reader.digits(2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offsetSeconds = static_cast<std::int64_t>(*offsetHours * 3600 + *offsetMinutes * 60);
        if (sign == '-') offsetSeconds = -offsetSeconds;
    }
    if (!reader.atEnd()) return std::nullopt;

    const CivilDate date{*year, *month, *day};
    if (!date.isValid()) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    const std::int64_t unixSecond = date.days() * secondsPerDay + *hour * 3600 +
                                    *minute * 60 + *second - offsetSeconds;
    const std::int64_t sinceReference = unixSecond - referenceUnixSecond;
    // Whole milliseconds stay below 2^53, so this is the double nearest to the text's instant.
    return Instant(static_cast<double>(sinceReference * 1000 + milliseconds) / 1000.0);
}

}  // namespace Platform::IsoTime
