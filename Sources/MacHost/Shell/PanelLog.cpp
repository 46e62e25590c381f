#include "MacHost/Shell/PanelLog.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <utility>

namespace MacHost {

namespace {

std::string panelLogDescribe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace

PanelLog::PanelLog(std::filesystem::path directory) : PanelLog(std::move(directory), Options()) {}

PanelLog::PanelLog(std::filesystem::path directory, Options options)
    : directory_(std::move(directory)),
      clock_(options.clock ? std::move(options.clock) : Platform::systemClock()),
      pid_(options.pid.value_or(static_cast<std::int64_t>(::getpid()))),
      run_(Platform::Uuid::v4().text()) {}

std::filesystem::path PanelLog::sharedDirectory(const std::optional<ResourceRun>& run, const Platform::Paths& paths) {
    if (run) return run->logsDirectory();
    if (auto data = paths.dataDirectoryOverride()) return *data / "logs";
    return paths.stateHome() / "tolvi";
}

PanelLog& PanelLog::shared() {
    static PanelLog* const log = [] {
        const std::optional<ResourceRun>& run = ResourceRun::current();
        std::filesystem::path directory;
        try {
            directory = sharedDirectory(run, Platform::Paths());
        } catch (const std::exception&) {
            // No folder to be found: every entry fails and is counted.
        }
        return new PanelLog(std::move(directory));
    }();
    return *log;
}

std::uint64_t PanelLog::failureCount() const {
    std::lock_guard lock(mutex_);
    return failureCount_;
}

void PanelLog::write(const std::string& line) const {
    if (directory_.empty()) throw Platform::SystemError(ENOENT, "find the log folder");
    Platform::PrivateFiles::appendRotating(directory_, currentName, previousName, maxBytes, line);
}

void PanelLog::record(std::string_view event, const std::map<std::string, std::string>& fields) noexcept {
    try {
        std::lock_guard lock(mutex_);
        try {
            Platform::Json::Writer writer;
            writer.startObjectInWrittenOrder();
            writer.set("at", Platform::IsoTime::formatWholeSeconds(clock_->now()));
            writer.set("uptime", clock_->uptime());
            writer.set("run", run_);
            writer.set("pid", pid_);
            writer.set("event", std::string(event));
            writer.key("fields");
            writer.startObject();
            for (const auto& [key, value] : fields) writer.set(key, value);
            writer.endObject();
            writer.endObject();
            std::string line = writer.take();
            line.push_back('\n');
            write(line);
        } catch (...) {
            if (failureCount_++ == 0)
                logger_.error("Panel log write failed: " + panelLogDescribe(std::current_exception()));
        }
    } catch (...) {
        // Out of memory for the message, or the mutex failed: the entry is lost, the caller goes on.
    }
}

}  // namespace MacHost
