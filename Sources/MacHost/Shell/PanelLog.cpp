#include "MacHost/Shell/PanelLog.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <utility>

namespace MacHost {

namespace {

// Makes `folder` and its missing parents, each new one with mode 0700 whatever the umask.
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

struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

std::string describe(const std::exception_ptr& error) {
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
    makeFolder(directory_);
    const std::filesystem::path current = directory_ / currentName;
    const std::filesystem::path previous = directory_ / previousName;

    // A size that cannot be read (no file yet) only skips the rotation.
    struct stat status {};
    if (::stat(current.c_str(), &status) == 0 && status.st_size > 0 &&
        static_cast<std::uintmax_t>(status.st_size) + line.size() > maxBytes) {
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
    if (::fchmod(file.fd, 0600) != 0) throw Platform::SystemError(errno, "chmod");
    writeAll(file.fd, line);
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
                logger_.error("Panel log write failed: " + describe(std::current_exception()));
        }
    } catch (...) {
        // Out of memory for the message, or the mutex failed: the entry is lost, the caller goes on.
    }
}

}  // namespace MacHost
