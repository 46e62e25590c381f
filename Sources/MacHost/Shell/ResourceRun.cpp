#include "MacHost/Shell/ResourceRun.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace MacHost {

namespace {

constexpr std::string_view productionIdentifier = "app.tolvi.mac";

// `path` with links resolved as far as it exists and "." and ".." removed; none when that fails.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
    if (error) return std::nullopt;
    result = result.lexically_normal();
    if (!result.has_filename() && result != result.root_path()) result = result.parent_path();
    return result;
}

// The JSON text of `text`, with every forward slash escaped.
std::string escaped(const std::string& text) {
    const std::string json = Platform::Json::dump(nlohmann::json(text));
    std::string out;
    out.reserve(json.size() + 8);
    for (char c : json) {
        if (c == '/') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string withoutTrailingSlash(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string_view caseName(ResourceRun::Invalid invalid) {
    switch (invalid) {
        case ResourceRun::Invalid::productionModeRequired: return "productionModeRequired";
        case ResourceRun::Invalid::temporaryDirectoryRequired: return "temporaryDirectoryRequired";
    }
    return "unknown";
}

ResourceRun::InvalidError::InvalidError(Invalid invalid) : CaseError(invalid, std::string(caseName(invalid))) {}

std::optional<ResourceRun> ResourceRun::resolve(const Platform::BundleInfo& info, const Environment& environment,
                                                const std::filesystem::path& temporaryDirectory) {
    if (info.boolean("TolviResourceBaseline") != true) return std::nullopt;
    if (info.identifier() != productionIdentifier) throw InvalidError(Invalid::productionModeRequired);
    if (info.boolean("TolviRetainRawForDiagnostics") != false) throw InvalidError(Invalid::productionModeRequired);

    const auto variable = environment.find("TOLVI_RESOURCE_ROOT");
    if (variable == environment.end() || variable->second.empty() || variable->second.front() != '/')
        throw InvalidError(Invalid::temporaryDirectoryRequired);

    const std::optional<std::filesystem::path> root = resolved(variable->second);
    const std::optional<std::filesystem::path> temporary = resolved(temporaryDirectory);
    if (!root || !temporary) throw InvalidError(Invalid::temporaryDirectoryRequired);
    const std::string prefix = withoutTrailingSlash(*temporary) + "/";
    if (root->string().size() <= prefix.size() || root->string().compare(0, prefix.size(), prefix) != 0)
        throw InvalidError(Invalid::temporaryDirectoryRequired);

    // The temporary folder is shared by every user: only a folder of this user that nobody else may
    // change can be trusted with the run's data and its attestation.
    struct stat status {};
    if (::lstat(root->c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw InvalidError(Invalid::temporaryDirectoryRequired);
    struct stat marker {};
    if (::lstat((*root / markerName).c_str(), &marker) != 0) throw InvalidError(Invalid::temporaryDirectoryRequired);
    return ResourceRun{.root = *root};
}

std::optional<ResourceRun> ResourceRun::resolveOrExit(const Platform::BundleInfo& info,
                                                      const Environment& environment,
                                                      const std::filesystem::path& temporaryDirectory) {
    try {
        return resolve(info, environment, temporaryDirectory);
    } catch (const InvalidError& error) {
        std::fprintf(stderr, "Invalid resource baseline configuration: %s\n", std::string(caseName(error.kind())).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
}

const std::optional<ResourceRun>& ResourceRun::current() {
    static const std::optional<ResourceRun> run = [] {
        Environment environment;
        if (const char* value = std::getenv("TOLVI_RESOURCE_ROOT")) environment.emplace("TOLVI_RESOURCE_ROOT", value);
        return resolveOrExit(Platform::BundleInfo::main(), environment, Platform::Paths().temporary());
    }();
    return run;
}

std::string ResourceRun::attestation(const std::optional<std::filesystem::path>& widgetDirectory,
                                     std::int64_t pid) const {
    const std::string base = withoutTrailingSlash(root);
    std::string text = "{\"database\":" + escaped(base + "/data/activity.sqlite");
    text += ",\"logs\":" + escaped(base + "/logs");
    text += ",\"pid\":" + std::to_string(pid);
    text += ",\"retains_raw_for_diagnostics\":false";
    text += ",\"widget_directory\":" + escaped(widgetDirectory ? withoutTrailingSlash(*widgetDirectory) : std::string());
    text += ",\"widget_publication\":true}";
    return text;
}

void ResourceRun::attest(const std::optional<std::filesystem::path>& widgetDirectory) const {
    attest(widgetDirectory, static_cast<std::int64_t>(::getpid()));
}

void ResourceRun::attest(const std::optional<std::filesystem::path>& widgetDirectory, std::int64_t pid) const {
    Platform::PrivateFiles::replace(root / attestationName, attestation(widgetDirectory, pid));
}

}  // namespace MacHost
