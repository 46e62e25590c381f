#include "Platform/Foundation/CivilDate.hpp"

#include <chrono>

namespace Platform {

namespace {

namespace chrono = std::chrono;

constexpr std::int64_t daysPer400Years = 146097;

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return quotient;
}

// The year moved by whole 400-year cycles into [1970, 2370), where std::chrono::year holds it,
// with the number of cycles moved.
std::int64_t cyclesFromNear(std::int64_t year) { return floorDiv(year - 1970, 400); }

}  // namespace

CivilDate CivilDate::fromDays(std::int64_t days) {
    const std::int64_t cycles = floorDiv(days, daysPer400Years);
    const chrono::year_month_day date{chrono::sys_days{chrono::days{days - cycles * daysPer400Years}}};
    return {static_cast<int>(date.year()) + cycles * 400, static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day())};
}

std::int64_t CivilDate::days() const {
    const std::int64_t cycles = cyclesFromNear(year);
    const chrono::year_month_day date{chrono::year{static_cast<int>(year - cycles * 400)}, chrono::month{month},
                                      chrono::day{day}};
    return chrono::sys_days{date}.time_since_epoch().count() + cycles * daysPer400Years;
}

bool CivilDate::isValid() const {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    const std::int64_t near = year - cyclesFromNear(year) * 400;
    return chrono::year_month_day{chrono::year{static_cast<int>(near)}, chrono::month{month}, chrono::day{day}}.ok();
}

}  // namespace Platform
