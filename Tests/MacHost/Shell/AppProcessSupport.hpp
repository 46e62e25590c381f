#pragma once

// The application `Tolvi` as a process in a desktop session of the harness (Tests/Support/
// DesktopSession), for the end-to-end tests and the launch benchmark: its program folder, its XDG
// folders, and what it leaves behind (the panel event log, the store), read from outside as a person
// would. Header only: MacHost's plain tests, which do not link the harness, build every .cpp here.

#include "MacHost/ShellTestSupport.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost::testing {

// The application's folder below the build tree: the executable, its Info.json and the scripted
// model worker as its TolviModel, linked (or copied, across file systems) fresh from the build.
// Returns the executable's path.
inline std::filesystem::path stageApplication(const std::filesystem::path& folder, const std::filesystem::path& program,
                                              const std::filesystem::path& info,
                                              const std::filesystem::path& worker) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    const auto place = [&](const fs::path& from, const char* name) {
        const fs::path to = folder / name;
        fs::remove(to);
        std::error_code error;
        fs::create_hard_link(from, to, error);
        if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    place(program, "Tolvi");
    place(info, "Info.json");
    place(worker, "TolviModel");
    return folder / "Tolvi";
}

// The XDG folders of one run of the application, removed at the end, and its environment.
class ApplicationFolders {
public:
    ApplicationFolders() {
        for (const char* name : {"data", "config", "state", "cache", "runtime"})
            std::filesystem::create_directories(root_.path() / name);
        ::chmod((root_.path() / "runtime").c_str(), 0700);
    }

    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path database() const { return root_.path() / "data" / "tolvi" / "activity.sqlite"; }
    std::filesystem::path panelLog() const { return root_.path() / "state" / "tolvi" / "panel.jsonl"; }

    // The entries that replace the session's: the five folders; `desktopEntries` (the session's data
    // home, with the fixture's desktop entry) searched for applications; Qt on the session's X
    // server; and this process's sanitizer options passed on.
    std::vector<std::string> environment(const std::filesystem::path& desktopEntries) const {
        const std::filesystem::path& r = root_.path();
        std::vector<std::string> entries{
            "XDG_DATA_HOME=" + (r / "data").string(),
            "XDG_CONFIG_HOME=" + (r / "config").string(),
            "XDG_STATE_HOME=" + (r / "state").string(),
            "XDG_CACHE_HOME=" + (r / "cache").string(),
            "XDG_RUNTIME_DIR=" + (r / "runtime").string(),
            "XDG_DATA_DIRS=" + desktopEntries.string() + ":/usr/local/share:/usr/share",
            "QT_QPA_PLATFORM=xcb",
        };
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) entries.push_back(std::string(name) + "=" + value);
        return entries;
    }

private:
    TemporaryFolder root_;
};

// One line of the panel event log.
struct PanelEntry {
    std::string event;
    std::map<std::string, std::string> fields;
};

// The panel event log's entries so far; a line not yet whole is left for the next read.
inline std::vector<PanelEntry> panelEntries(const std::filesystem::path& log) {
    std::vector<PanelEntry> entries;
    std::istringstream lines(readFile(log));
    for (std::string line; std::getline(lines, line);) {
        if (lines.eof()) break;  // no line feed yet: still being written
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object() || !entry.contains("event") || !entry["event"].is_string()) continue;
        PanelEntry parsed{.event = entry["event"].get<std::string>(), .fields = {}};
        if (entry.contains("fields") && entry["fields"].is_object())
            for (const auto& [key, value] : entry["fields"].items())
                if (value.is_string()) parsed.fields[key] = value.get<std::string>();
        entries.push_back(std::move(parsed));
    }
    return entries;
}

// How many entries of `event` the log holds, with `field` = `value` when a field is named.
inline int panelEventCount(const std::filesystem::path& log, const std::string& event, const std::string& field = {},
                           const std::string& value = {}) {
    int count = 0;
    for (const PanelEntry& entry : panelEntries(log)) {
        if (entry.event != event) continue;
        if (!field.empty()) {
            const auto found = entry.fields.find(field);
            if (found == entry.fields.end() || found->second != value) continue;
        }
        ++count;
    }
    return count;
}

// The single whole number that `query` answers on the store, read on a read-only connection; none
// while the file or its tables are not there yet, or the store is busy.
inline std::optional<long long> storeCount(const std::filesystem::path& database, const char* query) {
    if (!std::filesystem::exists(database)) return std::nullopt;
    sqlite3* db = nullptr;
    std::optional<long long> result;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 200);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            result = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Frames of the fixture application, and shutdown gaps, in the store.
inline constexpr const char* fixtureFramesQuery =
    "SELECT count(*) FROM observations WHERE CAST(app AS TEXT) LIKE '%DesktopFixture%'";
inline constexpr const char* shutdownGapsQuery =
    "SELECT count(*) FROM observations WHERE CAST(gaps AS TEXT) LIKE '%\"shutdown\"%'";
inline constexpr const char* framesQuery = "SELECT count(*) FROM observations";
// Frames of the fixture that hold what its window shows (its label's text): a snapshot of the
// window, where a frame of its interface events alone names only the application and the title.
inline constexpr const char* fixtureContentQuery =
    "SELECT count(*) FROM observations o JOIN observation_texts t ON t.id = o.fallback_id "
    "WHERE CAST(o.app AS TEXT) LIKE '%DesktopFixture%' AND t.text LIKE '%Fixture label%'";
// Gaps of a secure text entry in the store.
inline constexpr const char* protectedInputGapsQuery =
    "SELECT count(*) FROM observations WHERE CAST(gaps AS TEXT) LIKE '%\"protected_input\"%'";

}  // namespace MacHost::testing
