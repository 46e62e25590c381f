#include "Platform/Foundation/BundleInfo.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

BundleInfo::BundleInfo() : object_(std::make_shared<const nlohmann::json>(nlohmann::json::object())) {}

BundleInfo BundleInfo::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) Json::detail::throwTypeMismatch("an object", object);
    BundleInfo bundle;
    bundle.object_ = std::make_shared<const nlohmann::json>(object);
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
    if (error) return {};
    try {
        return load(executable.parent_path());
    } catch (const std::exception&) {
        return {};
    }
}

const nlohmann::json* BundleInfo::value(std::string_view key) const { return Json::detail::member(*object_, key); }

std::optional<std::string> BundleInfo::text(std::string_view key) const {
    const nlohmann::json* found = value(key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<bool> BundleInfo::boolean(std::string_view key) const {
    const nlohmann::json* found = value(key);
    if (found == nullptr || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

}  // namespace Platform
