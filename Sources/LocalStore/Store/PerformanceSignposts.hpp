#pragma once

#include "Platform/Log/Log.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace LocalStore::Performance {

// The application identifier under which the store marks its intervals; under any other, or none,
// signposts are off and cost a branch.
inline constexpr std::string_view productionIdentifier = "app.tolvi.mac";
inline constexpr std::string_view category = "Performance";

// One interval begun by a signposter.
struct IntervalState {
    std::uint64_t id = 0;  // 0 when signposts are off
};

// Marks the beginning and end of named intervals in the system log (subsystem "app.tolvi.mac",
// category "Performance"), each interval with an id of its own. Safe from any thread.
class Signposter {
public:
    explicit Signposter(const std::optional<std::string>& applicationIdentifier)
        : enabled_(applicationIdentifier && *applicationIdentifier == productionIdentifier) {}

    bool isEnabled() const { return enabled_; }

    // Begins the interval `name` under a new id.
    IntervalState begin(std::string_view name);
    // Ends the interval `name` begun as `state`.
    void end(std::string_view name, IntervalState state) const;

private:
    bool enabled_;
    std::atomic<std::uint64_t> nextID_{1};
    Platform::Log::Logger logger_{std::string(category), std::string(productionIdentifier)};
};

}  // namespace LocalStore::Performance
