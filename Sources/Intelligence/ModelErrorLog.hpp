#pragma once

#include "Domain/ErrorIdentity.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Platform/Log/Log.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Intelligence {

// A local, size-bounded record of failed model requests for people and tools outside the system:
// one JSON line per failure in "errors.jsonl", one older generation in "errors.previous.jsonl", and
// every failure mirrored in the system log (category "Model"). Nothing reads the files back.
//
// Files are made private to the user: a missing folder (and its missing parents) is made with mode
// 0700 whatever the umask, and "errors.jsonl" is created exclusively with mode 0600, so it is never
// readable by others, not even for a moment. A folder that exists keeps its mode. Lines are
// appended with O_APPEND and written whole, or the failure is reported.
class ModelErrorLog {
public:
    static constexpr std::uintmax_t defaultMaxBytes = 1'048'576;
    static constexpr std::string_view currentName = "errors.jsonl";
    static constexpr std::string_view previousName = "errors.previous.jsonl";

    struct Options {
        // The clock of "at"; the system's when absent.
        std::shared_ptr<Platform::Clock> clock{};
        // The process id written in each line; this process's when absent.
        std::optional<std::int64_t> pid{};
    };

    // A log in `directory` whose current file is rotated before it would pass `maxBytes`. Touches
    // no file.
    ModelErrorLog(std::filesystem::path directory, std::uintmax_t maxBytes);
    ModelErrorLog(std::filesystem::path directory, std::uintmax_t maxBytes, Options options);
    ModelErrorLog(const ModelErrorLog&) = delete;
    ModelErrorLog& operator=(const ModelErrorLog&) = delete;

    // The log of this process in the user's log folder, made on first use.
    static ModelErrorLog& shared();
    // Where the shared log lives: "logs" in the folder named by TOLVI_DATA_DIRECTORY (set, even
    // empty), so that a run kept apart writes nothing elsewhere; else "tolvi" in the state folder
    // ($XDG_STATE_HOME, else ~/.local/state).
    static std::filesystem::path sharedDirectory(const Platform::Paths& paths = Platform::Paths());

    const std::filesystem::path& directory() const { return directory_; }
    std::uintmax_t maxBytes() const { return maxBytes_; }

    // One line of the file, its members in this order.
    struct Entry {
        std::string at;  // ISO 8601 in UTC to the whole second
        std::int64_t pid = 0;
        std::string operation;
        Platform::Uuid requestID;
        std::string cause;
        std::vector<Domain::ErrorIdentity> identities;
        std::map<std::string, std::int64_t> counts;

        // Compact JSON in member order (identities as "domain" then "code", counts in ascending key
        // order), without the line feed.
        std::string json() const;
    };

    // Records a failure of `operation` (the runtime passes "focus"): appends its line, rotating the
    // current file first when the line would take a non-empty file past maxBytes, then mirrors
    // "<operation>: <summary>" at the error level. The counts are `counts` with the failure's
    // metrics put in, a metric replacing a count of the same key. A failure whose cause is
    // "cancelled" is neither written nor mirrored. Nor is one that only says the model is
    // unavailable (`isAvailabilityState`): that is a state the panels show, told once at the info
    // level when it begins (again after any other record). Any failure of the file work loses this line
    // only: it is reported as "Model error log write failed: <error type name>" before the mirror.
    // Never throws; records of one log are whole and in the order of their mirrors.
    void record(const ModelFailure& failure, std::string_view operation, const Platform::Uuid& requestID,
                const std::map<std::string, std::int64_t>& counts = {}) noexcept;

    // Whether a failure's cause says only that the model cannot be used now: not enabled, not
    // ready, not eligible.
    static bool isAvailabilityState(std::string_view cause);

private:
    void write(const std::string& line) const;

    std::mutex mutex_;
    const std::filesystem::path directory_;
    const std::uintmax_t maxBytes_;
    const std::shared_ptr<Platform::Clock> clock_;
    const std::int64_t pid_;
    const Platform::Log::Logger logger_{"Model"};
    std::string unavailableState_;  // the availability state last told; empty after any other record
};

}  // namespace Intelligence
