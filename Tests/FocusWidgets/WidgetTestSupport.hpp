#pragma once

#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"
#include "Localization/Localization.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/IsoTime.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace FocusWidgets::Testing {

using Platform::Instant;

inline Instant iso(const char* text) {
    std::optional<Instant> instant = Platform::IsoTime::parse(text);
    if (!instant) throw std::invalid_argument(text);
    return *instant;
}

// A fresh folder of its own, removed with everything in it at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-widgets-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The names in a folder, sorted.
inline std::vector<std::string> names(const std::filesystem::path& folder) {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) result.push_back(entry.path().filename());
    std::sort(result.begin(), result.end());
    return result;
}

// The permission bits of a file or folder.
inline unsigned mode(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("stat " + path.string());
    return status.st_mode & 07777;
}

// Sets the process's language preference for the life of the value, and takes it back after.
class ScopedLanguage {
public:
    explicit ScopedLanguage(Localization::Language language) : previous_(Localization::preference()) {
        Localization::setPreference(language);
    }
    ~ScopedLanguage() { Localization::setPreference(previous_); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::optional<Localization::Language> previous_;
};

// Serves one stored day at a version; `moveOnRead` makes the store change right after each read.
class MemoryAnalysisReading final : public Domain::FocusAnalysisReading {
public:
    Domain::FocusAnalysis::Source stored;
    Domain::FocusAnalysis::Version version{};
    bool moveOnRead = false;
    std::vector<Domain::TimeRange> daysRead;

    Platform::Awaitable<Domain::FocusAnalysis::Source> analysisSource(Domain::TimeRange day, Instant at) override {
        daysRead.push_back(day);
        Domain::FocusAnalysis::Source source = stored;
        source.day = day;
        source.asOf = at;
        source.version = version;
        if (moveOnRead) ++version.revision;
        co_return source;
    }

    Platform::Awaitable<Domain::FocusAnalysis::Version> analysisVersion() override { co_return version; }

    Platform::Awaitable<Domain::FocusAnalysis::Updates> analysisUpdates() override {
        co_return Domain::FocusAnalysis::Updates{.version = version, .changes = {}};
    }
};

template <class T>
Platform::Awaitable<void> settleInto(Platform::Awaitable<T> operation, std::shared_ptr<Platform::Outcome<T>> outcome) {
    try {
        *outcome = Platform::Outcome<T>::success(co_await std::move(operation));
    } catch (...) {
        *outcome = Platform::Outcome<T>::failure(std::current_exception());
    }
}

// Runs `operation` to its end on a manual executor and gives what it returned or threw.
template <class T>
Platform::Outcome<T> settled(Platform::Awaitable<T> operation) {
    Platform::ManualExecutor executor;
    auto outcome = std::make_shared<Platform::Outcome<T>>();
    auto settling = settleInto(std::move(operation), outcome);
    Platform::spawn(executor.executor(), std::move(settling));
    executor.drain();
    if (!outcome->isSet()) throw std::runtime_error("the operation did not finish");
    return *outcome;
}

}  // namespace FocusWidgets::Testing
