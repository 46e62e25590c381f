#include "FocusWidgets/StatisticsSnapshotStore.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace FocusWidgets::StatisticsSnapshotStore {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    // Closes now, reporting a failure.
    void close(const std::string& what) {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        if (::close(descriptor) != 0 && errno != EINTR) Platform::throwSystemError("close " + what);
    }

private:
    int descriptor_;
};

// Makes `directory` and its missing parents with mode 0700; folders that exist stay as they are.
void makeDirectories(const std::filesystem::path& directory) {
    std::filesystem::path path;
    for (const std::filesystem::path& part : directory.lexically_normal()) {
        path /= part;
        if (part.empty() || part == "/") continue;
        if (::mkdir(path.c_str(), 0700) == 0) continue;
        const int failure = errno;
        struct stat status {};
        if (failure == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        throw Platform::SystemError(failure == EEXIST ? ENOTDIR : failure, "mkdir " + path.string());
    }
}

void writeAll(int descriptor, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Platform::throwSystemError("write " + what);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string readAll(const std::filesystem::path& file) {
    Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.get() < 0) Platform::throwSystemError("open " + file.string());
    std::string text;
    struct stat status {};
    if (::fstat(descriptor.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        text.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            Platform::throwSystemError("read " + file.string());
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

}  // namespace

std::optional<std::filesystem::path> directory(const Platform::BundleInfo& bundle) {
    const std::optional<std::string> group = bundle.text(groupKey);
    if (!group || group->empty()) return std::nullopt;
    // No home folder at all: no place for the file.
    try {
        return Platform::Paths().dataHome() / "tolvi";
    } catch (const Platform::SystemError&) {
        return std::nullopt;
    }
}

void write(const StatisticsSnapshot& snapshot, const std::filesystem::path& directory) {
    const std::string bytes = Platform::Json::dump(snapshot.toJson());
    makeDirectories(directory);

    const std::filesystem::path target = directory / fileName;
    std::string temporary = (directory / (std::string(".") + std::string(fileName) + ".XXXXXX")).string();
    Descriptor descriptor(::mkostemp(temporary.data(), O_CLOEXEC));
    if (descriptor.get() < 0) Platform::throwSystemError("mkstemp in " + directory.string());
    try {
        if (::fchmod(descriptor.get(), 0600) != 0) Platform::throwSystemError("fchmod " + temporary);
        writeAll(descriptor.get(), bytes, temporary);
        if (::fsync(descriptor.get()) != 0) Platform::throwSystemError("fsync " + temporary);
        descriptor.close(temporary);
        if (::rename(temporary.c_str(), target.c_str()) != 0) Platform::throwSystemError("rename to " + target.string());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The new name is durable once the folder is synced; the file is in place either way.
    Descriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}

StatisticsSnapshot read(const std::filesystem::path& directory) {
    StatisticsSnapshot snapshot = StatisticsSnapshot::fromJson(Platform::Json::parse(readAll(directory / fileName)));
    if (snapshot.charts && !snapshot.charts->isValid()) throw SnapshotIssue::invalid(SnapshotIssue::Cause::corrupted);
    return snapshot;
}

std::variant<StatisticsSnapshot, SnapshotIssue> load(const std::optional<std::filesystem::path>& directory) {
    if (!directory) return SnapshotIssue::unavailable();
    try {
        return read(*directory);
    } catch (...) {
        return SnapshotIssue::classify(std::current_exception());
    }
}

}  // namespace FocusWidgets::StatisticsSnapshotStore
