#include "Platform/Foundation/PrivateFiles.hpp"

#include "Platform/Foundation/Error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Platform::PrivateFiles {

namespace {

void writeAll(int fd, std::string_view text, const std::string& name) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw SystemError(errno, "write " + name);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Closes the descriptor on every path; errors of the closing are ignored.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void makeFolder(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (part.empty() || part == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            if (::chmod(partial.c_str(), 0700) != 0) throw SystemError(errno, "chmod " + partial.string());
            continue;
        }
        const int error = errno;
        struct stat status {};
        if (error == EEXIST && ::stat(partial.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        throw SystemError(error == EEXIST ? ENOTDIR : error, "mkdir " + partial.string());
    }
}

void appendRotating(const std::filesystem::path& folder, std::string_view current, std::string_view previous,
                    std::uintmax_t maxBytes, std::string_view line) {
    makeFolder(folder);
    const std::filesystem::path currentFile = folder / current;
    const std::filesystem::path previousFile = folder / previous;

    // A size that cannot be read (no file yet) only skips the rotation.
    struct stat status {};
    if (::stat(currentFile.c_str(), &status) == 0 && status.st_size > 0 &&
        static_cast<std::uintmax_t>(status.st_size) + line.size() > maxBytes) {
        if (::unlink(previousFile.c_str()) != 0 && errno != ENOENT) throw SystemError(errno, "unlink");
        if (::rename(currentFile.c_str(), previousFile.c_str()) != 0) throw SystemError(errno, "rename");
    }

    const int appending = ::open(currentFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (appending >= 0) {
        const Descriptor file{appending};
        writeAll(file.fd, line, currentFile.string());
        return;
    }
    if (errno != ENOENT) throw SystemError(errno, "open");
    const int created = ::open(currentFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created < 0) throw SystemError(errno, "create");
    const Descriptor file{created};
    if (::fchmod(file.fd, 0600) != 0) throw SystemError(errno, "chmod");
    writeAll(file.fd, line, currentFile.string());
}

void replace(const std::filesystem::path& file, std::string_view bytes) {
    std::string temporary = file.string() + ".XXXXXX";
    Descriptor descriptor{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (descriptor.fd < 0) throw SystemError(errno, "mkstemp " + temporary);
    try {
        if (::fchmod(descriptor.fd, 0600) != 0) throw SystemError(errno, "fchmod " + temporary);
        writeAll(descriptor.fd, bytes, temporary);
        if (::fsync(descriptor.fd) != 0) throw SystemError(errno, "fsync " + temporary);
        const int fd = descriptor.fd;
        descriptor.fd = -1;
        if (::close(fd) != 0) throw SystemError(errno, "close " + temporary);
        if (::rename(temporary.c_str(), file.c_str()) != 0) throw SystemError(errno, "rename " + temporary);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

}  // namespace Platform::PrivateFiles
