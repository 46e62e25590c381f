#pragma once

#include "MacHost/Shell/ResourceRun.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/Log/Log.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace MacHost {

// The panel event log: what happened to the popover and the application, one JSON object per line
// in "panel.jsonl", with one older generation in "panel.previous.jsonl", for people diagnosing the
// shell. Nothing reads it back. Writing is best effort: a failed entry is lost and counted, and only
// the first failure of a process reaches the system log. A mutex orders the entries of one log.
//
// The folder is made with mode 0700 and "panel.jsonl" created with mode 0600, whatever the umask.
class PanelLog {
public:
    static constexpr std::uintmax_t maxBytes = 1'048'576;
    static constexpr std::string_view currentName = "panel.jsonl";
    static constexpr std::string_view previousName = "panel.previous.jsonl";

    struct Options {
        // The clock of "at" and "uptime"; the system's when absent.
        std::shared_ptr<Platform::Clock> clock{};
        // The process id of each entry; this process's when absent.
        std::optional<std::int64_t> pid{};
    };

    // A log in `directory` with a new run identifier. Touches no file.
    explicit PanelLog(std::filesystem::path directory);
    PanelLog(std::filesystem::path directory, Options options);
    PanelLog(const PanelLog&) = delete;
    PanelLog& operator=(const PanelLog&) = delete;

    // The log of this process, in `sharedDirectory()`, made on first use.
    static PanelLog& shared();

    // Where the shared log lives, first match: the "logs" folder of the resource run; "logs" in the
    // folder named by TOLVI_DATA_DIRECTORY (set, even empty); "tolvi" in the state folder. Fails with
    // SystemError when there is no home folder to find the last.
    static std::filesystem::path sharedDirectory(const std::optional<ResourceRun>& run, const Platform::Paths& paths);

    const std::filesystem::path& directory() const { return directory_; }
    // The upper-case UUID that ties together the entries of this log.
    const std::string& run() const { return run_; }
    // Entries this log failed to write.
    std::uint64_t failureCount() const;

    // Appends the entry `event` with `fields` (an empty object when there are none), rotating the
    // current file first when the line would take a non-empty file past maxBytes. Never fails.
    void record(std::string_view event, const std::map<std::string, std::string>& fields = {}) noexcept;

private:
    void write(const std::string& line) const;

    const std::filesystem::path directory_;
    const std::shared_ptr<Platform::Clock> clock_;
    const std::int64_t pid_;
    const std::string run_;
    const Platform::Log::Logger logger_{"Panel"};
    mutable std::mutex mutex_;
    std::uint64_t failureCount_ = 0;
};

}  // namespace MacHost
