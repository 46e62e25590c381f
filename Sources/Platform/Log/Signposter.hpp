#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Log {

// The application identifier under which signposts are on; under any other, or none, they are off.
inline constexpr std::string_view signpostIdentifier = "app.tolvi.mac";

// One interval begun by a signposter, held by the caller until it ends it.
struct SignpostInterval {
    std::uint64_t id = 0;  // 0 when signposts are off
    double start = 0;      // seconds on the signposter's clock
};

// Marks named intervals and moments for profiling. A disabled signposter does nothing beyond one
// branch per call. An enabled one measures each ended interval on its clock and keeps, per name, a
// summary that tests and benchmarks read; it writes nothing to the log, so marks cost no formatting
// and no output. Safe from any thread.
class Signposter {
public:
    // What an enabled signposter measured under one name.
    struct Summary {
        std::uint64_t intervals = 0;  // intervals ended
        double total = 0;             // their seconds, summed
        double longest = 0;
        double last = 0;
        std::uint64_t events = 0;

        friend bool operator==(const Summary&, const Summary&) = default;
    };

    // Seconds on a clock that never goes backwards.
    using Seconds = std::function<double()>;

    // Enabled exactly when `identifier` is "app.tolvi.mac"; measures on the monotonic clock unless
    // `seconds` is given.
    explicit Signposter(const std::optional<std::string>& identifier, Seconds seconds = {});

    bool isEnabled() const { return enabled_; }

    // Begins the interval `name` under a new id.
    SignpostInterval begin(std::string_view name);
    // Ends the interval `name` begun as `state`; a state of a disabled signposter is ignored.
    void end(std::string_view name, SignpostInterval state);
    // Marks the moment `name`.
    void event(std::string_view name);

    // What was measured under `name`; empty when nothing was (always, when disabled).
    Summary summary(std::string_view name) const;

private:
    const bool enabled_;
    const Seconds seconds_;
    mutable std::mutex mutex_;
    std::uint64_t nextID_ = 1;
    std::map<std::string, Summary, std::less<>> summaries_;
};

}  // namespace Platform::Log
