#include "Localization/Mascot.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Log/Log.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace Localization {

namespace {

const Platform::Log::Logger& mascotLog() {
    static const Platform::Log::Logger logger("Mascot");
    return logger;
}

Platform::DecodingError typeMismatch(std::string_view expected, const Platform::CodingPath& path) {
    return {Platform::DecodingError::Kind::typeMismatch, path, "Expected " + std::string(expected)};
}

Platform::CodingPath pathOf(std::string_view language, std::string_view key = {}) {
    Platform::CodingPath path(language);
    if (key.empty()) return path;
    return Platform::CodingPath(key).within(path);
}

Mascot::Value decodeValue(const nlohmann::json& json, std::string_view language, std::string_view key) {
    if (json.is_string()) return json.get<std::string>();
    if (json.is_array()) {
        try {
            return Platform::Json::decode<std::vector<std::string>>(json);
        } catch (const Platform::DecodingError& error) {
            throw error.within(pathOf(language, key));
        }
    }
    throw typeMismatch("a string or an array of strings", pathOf(language, key));
}

Mascot::Catalogue read(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    if (stream.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
    return Mascot::decode(bytes.str());
}

std::optional<Mascot::Catalogue> load(const std::filesystem::path& file) {
    try {
        return read(file);
    } catch (const Platform::Error& error) {
        mascotLog().error("the mascot catalogue " + file.string() + " cannot be decoded: " + error.message());
    } catch (const std::exception& error) {
        mascotLog().error("the mascot catalogue cannot be read: " + std::string(error.what()));
    }
    return std::nullopt;
}

}  // namespace

Mascot::Catalogue Mascot::decode(std::string_view json) {
    nlohmann::json document = Platform::Json::parse(json);
    if (!document.is_object()) throw typeMismatch("an object", {});
    Catalogue catalogue;
    for (const auto& [language, entries] : document.items()) {
        if (!entries.is_object()) throw typeMismatch("an object", pathOf(language));
        auto& decoded = catalogue[language];
        for (const auto& [key, value] : entries.items()) decoded.insert_or_assign(key, decodeValue(value, language, key));
    }
    return catalogue;
}

std::filesystem::path Mascot::location() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Never a path relative to the working folder: without the executable's place there is none.
    if (error) return {};
    return executable.parent_path() / "mascot.json";
}

Mascot::Mascot(const std::filesystem::path& file) {
    std::optional<Catalogue> loaded = load(file);
    readable_ = loaded.has_value();
    if (loaded) catalogue_ = std::move(*loaded);
}

Mascot::Mascot(Catalogue catalogue) : catalogue_(std::move(catalogue)) {}

std::string Mascot::text(std::string_view key, std::optional<std::int64_t> index, Language language) {
    static const Mascot shared(location());
    return shared.lookup(key, index, language);
}

std::string Mascot::lookup(std::string_view key, std::optional<std::int64_t> index, Language language) const {
    if (!readable_) return std::string(key);
    auto entries = catalogue_.find(language.rawValue());
    if (entries == catalogue_.end()) return miss(key, index, language, "has no language");
    auto entry = entries->second.find(key);
    if (entry == entries->second.end()) return miss(key, index, language, "has no key");
    if (const auto* single = std::get_if<std::string>(&entry->second)) return *single;
    const auto& list = std::get<std::vector<std::string>>(entry->second);
    if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= list.size())
        return miss(key, index, language, "has no position");
    return list[static_cast<std::size_t>(*index)];
}

std::string Mascot::miss(std::string_view key, std::optional<std::int64_t> index, Language language,
                         std::string_view what) const {
    std::string description = std::string(what) + " for \"" + std::string(language.rawValue()) + "\" \"" +
                              std::string(key) + "\"" + (index ? " [" + std::to_string(*index) + "]" : "");
    bool first;
    {
        std::lock_guard lock(mutex_);
        first = reported_.insert(description).second;
    }
    if (first) mascotLog().error("the mascot catalogue " + description);
    return std::string(key);
}

}  // namespace Localization
