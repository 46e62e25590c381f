#pragma once

// The system log: messages under a subsystem and a category, written to standard error by default.
// Tests install their own sink to read what was logged.

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Platform::Log {

// The subsystem of every message the application logs.
inline constexpr std::string_view applicationSubsystem = "app.tolvi.mac";

enum class Level { debug, info, notice, error, fault };

std::string_view text(Level level);

struct Entry {
    Level level = Level::info;
    std::string subsystem;
    std::string category;
    std::string message;
};

// Where entries go. `write` may be called from any thread at the same time.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const Entry& entry) = 0;
};

// Writes "<level> [<subsystem>:<category>] <message>" lines to standard error.
std::shared_ptr<Sink> standardErrorSink();

// Replaces the process-wide sink; a null sink restores standard error. Answers the previous one.
std::shared_ptr<Sink> setSink(std::shared_ptr<Sink> sink);

// A named place that logs: one subsystem and category.
class Logger {
public:
    explicit Logger(std::string category, std::string subsystem = std::string(applicationSubsystem))
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    void log(Level level, std::string message) const;
    void debug(std::string message) const { log(Level::debug, std::move(message)); }
    void info(std::string message) const { log(Level::info, std::move(message)); }
    void notice(std::string message) const { log(Level::notice, std::move(message)); }
    void error(std::string message) const { log(Level::error, std::move(message)); }
    void fault(std::string message) const { log(Level::fault, std::move(message)); }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace Platform::Log

template <>
struct Platform::Json::EnumText<Platform::Log::Level> {
    using E = Platform::Log::Level;
    static constexpr std::array cases{
        std::pair{E::debug, std::string_view("debug")},
        std::pair{E::info, std::string_view("info")},
        std::pair{E::notice, std::string_view("notice")},
        std::pair{E::error, std::string_view("error")},
        std::pair{E::fault, std::string_view("fault")},
    };
};
