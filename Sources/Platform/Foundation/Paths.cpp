#include "Platform/Foundation/Paths.hpp"

#include "Platform/Foundation/Error.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Platform {

namespace {

std::optional<std::filesystem::path> absolute(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return std::filesystem::path(*value);
}

}  // namespace

Paths::Source Paths::processSource() {
    return {
        .variable = [](std::string_view name) -> std::optional<std::string> {
            const char* value = std::getenv(std::string(name).c_str());
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        },
        .passwordHome = []() -> std::optional<std::string> {
            long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
            std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
            passwd entry{};
            passwd* found = nullptr;
            while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
                   buffer.size() < (1u << 20))
                buffer.resize(buffer.size() * 2);
            if (found == nullptr || found->pw_dir == nullptr) return std::nullopt;
            return std::string(found->pw_dir);
        },
        .workingDirectory = []() -> std::optional<std::string> {
            static const std::optional<std::string> atFirstUse = []() -> std::optional<std::string> {
                std::error_code error;
                std::filesystem::path current = std::filesystem::current_path(error);
                if (error) return std::nullopt;
                return current.string();
            }();
            return atFirstUse;
        },
    };
}

Paths::Paths(Source source) : source_(std::move(source)) {}

std::filesystem::path Paths::home() const {
    if (auto fromVariable = absolute(source_.variable ? source_.variable("HOME") : std::nullopt)) return *fromVariable;
    if (auto fromEntry = absolute(source_.passwordHome ? source_.passwordHome() : std::nullopt)) return *fromEntry;
    throw SystemError(ENOENT, "find the home folder");
}

std::filesystem::path Paths::baseFolder(std::string_view variable, std::string_view belowHome) const {
    if (auto fromVariable = absolute(source_.variable ? source_.variable(variable) : std::nullopt)) return *fromVariable;
    return home() / belowHome;
}

std::filesystem::path Paths::stateHome() const { return baseFolder("XDG_STATE_HOME", ".local/state"); }
std::filesystem::path Paths::configHome() const { return baseFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path Paths::dataHome() const { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path Paths::cacheHome() const { return baseFolder("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path Paths::temporary() const {
    if (auto fromVariable = absolute(source_.variable ? source_.variable("TMPDIR") : std::nullopt)) return *fromVariable;
    return "/tmp";
}

std::optional<std::filesystem::path> Paths::dataDirectoryOverride() const {
    const std::optional<std::string> value = source_.variable ? source_.variable("TOLVI_DATA_DIRECTORY") : std::nullopt;
    if (!value) return std::nullopt;
    std::filesystem::path folder(*value);
    if (!folder.is_absolute()) {
        auto base = absolute(source_.workingDirectory ? source_.workingDirectory() : std::nullopt);
        if (!base) throw SystemError(ENOENT, "find the working directory");
        folder = *base / folder;
    }
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
    return folder;
}

}  // namespace Platform
