#include "Intelligence/ModelErrorLog.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <typeinfo>
#include <utility>

namespace Intelligence {

namespace {

// Makes `folder` and its missing parents, each new one with mode 0700 whatever the umask; folders
// that exist are left as they are. Fails with SystemError.
void makeFolder(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (part.empty() || part == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            if (::chmod(partial.c_str(), 0700) != 0) throw Platform::SystemError(errno, "chmod " + partial.string());
            continue;
        }
        const int error = errno;
        struct stat status {};
        if (error == EEXIST && ::stat(partial.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        throw Platform::SystemError(error == EEXIST ? ENOTDIR : error, "mkdir " + partial.string());
    }
}

// Writes all of `text` to `fd`; fails with SystemError.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw Platform::SystemError(errno, "write");
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Closes the descriptor on every path; errors of the closing are ignored.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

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
    return paths.stateHome() / "tolvi";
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
    makeFolder(directory_);
    const std::filesystem::path current = directory_ / currentName;
    const std::filesystem::path previous = directory_ / previousName;

    struct stat status {};
    if (::stat(current.c_str(), &status) == 0 && status.st_size > 0 &&
        static_cast<std::uintmax_t>(status.st_size) + line.size() > maxBytes_) {
        if (::unlink(previous.c_str()) != 0 && errno != ENOENT) throw Platform::SystemError(errno, "unlink");
        if (::rename(current.c_str(), previous.c_str()) != 0) throw Platform::SystemError(errno, "rename");
    }

    const int appending = ::open(current.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (appending >= 0) {
        const Descriptor file{appending};
        writeAll(file.fd, line);
        return;
    }
    if (errno != ENOENT) throw Platform::SystemError(errno, "open");
    const int created = ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created < 0) throw Platform::SystemError(errno, "create");
    const Descriptor file{created};
    writeAll(file.fd, line);
    if (::fchmod(file.fd, 0600) != 0) throw Platform::SystemError(errno, "chmod");
}

void ModelErrorLog::record(const ModelFailure& failure, std::string_view operation, const Platform::Uuid& requestID,
                           const std::map<std::string, std::int64_t>& counts) noexcept {
    if (failure.cause() == "cancelled") return;
    try {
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
