#include "Intelligence/ModelErrorLog.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <typeinfo>
#include <utility>

namespace Intelligence {

namespace {

std::string failureTypeName(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return Platform::typeName(typeid(e));
    } catch (...) {
    }
    return "unknown";
}

}  // namespace

ModelErrorLog::ModelErrorLog(std::filesystem::path directory, std::uintmax_t maxBytes)
    : ModelErrorLog(std::move(directory), maxBytes, Options()) {}

ModelErrorLog::ModelErrorLog(std::filesystem::path directory, std::uintmax_t maxBytes, Options options)
    : directory_(std::move(directory)),
      maxBytes_(maxBytes),
      clock_(options.clock ? std::move(options.clock) : Platform::systemClock()),
      pid_(options.pid.value_or(static_cast<std::int64_t>(::getpid()))) {}

std::filesystem::path ModelErrorLog::sharedDirectory(const Platform::Paths& paths) {
    if (auto data = paths.dataDirectoryOverride()) return *data / "logs";
    return paths.stateHome() / "tolvi";
}

bool ModelErrorLog::isAvailabilityState(std::string_view cause) {
    return cause == "notEnabled" || cause == "modelNotReady" || cause == "deviceNotEligible";
}

ModelErrorLog& ModelErrorLog::shared() {
    static ModelErrorLog* const log = [] {
        std::filesystem::path directory;
        try {
            directory = sharedDirectory();
        } catch (const std::exception&) {
            // No home folder: every record reports that its folder cannot be made.
        }
        return new ModelErrorLog(std::move(directory), defaultMaxBytes);
    }();
    return *log;
}

std::string ModelErrorLog::Entry::json() const {
    Platform::Json::Writer writer;
    writer.startObjectInWrittenOrder();
    writer.set("at", at);
    writer.set("pid", pid);
    writer.set("operation", operation);
    writer.set("requestID", requestID.text());
    writer.set("cause", cause);
    writer.key("identities");
    writer.startArray();
    for (const auto& identity : identities) {
        writer.startObjectInWrittenOrder();
        writer.set("domain", identity.domain);
        writer.set("code", identity.code);
        writer.endObject();
    }
    writer.endArray();
    writer.key("counts");
    writer.startObject();
    for (const auto& [key, value] : counts) writer.set(key, value);
    writer.endObject();
    writer.endObject();
    return writer.take();
}

void ModelErrorLog::write(const std::string& line) const {
    if (directory_.empty()) throw Platform::SystemError(ENOENT, "find the log folder");
    Platform::PrivateFiles::appendRotating(directory_, currentName, previousName, maxBytes_, line);
}

void ModelErrorLog::record(const ModelFailure& failure, std::string_view operation, const Platform::Uuid& requestID,
                           const std::map<std::string, std::int64_t>& counts) noexcept {
    if (failure.cause() == "cancelled") return;
    try {
        if (isAvailabilityState(failure.cause())) {
            // A state the panels show, not a fault: told once when it begins.
            std::lock_guard lock(mutex_);
            if (unavailableState_ == failure.cause()) return;
            unavailableState_ = failure.cause();
            logger_.info(std::string(operation) + ": the model is unavailable (" + failure.cause() + ")");
            return;
        }
        Entry entry{.at = {},
                    .pid = pid_,
                    .operation = std::string(operation),
                    .requestID = requestID,
                    .cause = failure.cause(),
                    .identities = failure.identities(),
                    .counts = counts};
        for (const auto& [key, value] : failure.metrics()) entry.counts[key] = value;
        const std::string mirror = std::string(operation) + ": " + failure.summary();

        std::lock_guard lock(mutex_);
        unavailableState_.clear();
        try {
            entry.at = Platform::IsoTime::formatWholeSeconds(clock_->now());
            write(entry.json() + "\n");
        } catch (...) {
            logger_.error("Model error log write failed: " + failureTypeName(std::current_exception()));
        }
        logger_.error(mirror);
    } catch (...) {
        // Out of memory while building the entry or a message: the record is lost, the caller goes on.
    }
}

}  // namespace Intelligence
