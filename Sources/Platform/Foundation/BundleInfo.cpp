#include "Platform/Foundation/BundleInfo.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

BundleInfo BundleInfo::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) Json::detail::throwTypeMismatch("an object", object);
    BundleInfo bundle;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().is_string()) bundle.texts_.emplace(it.key(), it.value().get<std::string>());
    return bundle;
}

BundleInfo BundleInfo::load(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "Info.json";
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return {};
        throwSystemError("open " + file.string());
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int failure = errno;
            ::close(descriptor);
            throw SystemError(failure, "read " + file.string());
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return fromJson(Json::parse(text));
}

BundleInfo BundleInfo::main() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw SystemError(error.value(), "readlink /proc/self/exe");
    return load(executable.parent_path());
}

std::optional<std::string> BundleInfo::text(std::string_view key) const {
    auto found = texts_.find(key);
    if (found == texts_.end()) return std::nullopt;
    return found->second;
}

}  // namespace Platform
