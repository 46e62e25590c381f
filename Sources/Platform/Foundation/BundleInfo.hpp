#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The information a program carries about itself: the JSON object in "Info.json" beside its
// executable, kept with its types, so that the Boolean true and the text "true" stay apart.
class BundleInfo {
public:
    // A bundle without any keys.
    BundleInfo();

    // The keys of `object`. Fails with DecodingError (typeMismatch) when it is not an object.
    static BundleInfo fromJson(const nlohmann::json& object);

    // "Info.json" in `folder`; a bundle without keys when there is no such file. Fails with
    // SystemError when the file cannot be read and with DecodingError when it is not a JSON object.
    static BundleInfo load(const std::filesystem::path& folder);

    // The running program's: "Info.json" in the folder of /proc/self/exe. A bundle without keys
    // when there is none, or when it cannot be read or is not a JSON object.
    static BundleInfo main();

    // The value under `key`, of whatever type; null when the key is absent.
    const nlohmann::json* value(std::string_view key) const;
    // The text under `key`, if the key holds a text.
    std::optional<std::string> text(std::string_view key) const;
    // The Boolean under `key`, if the key holds a Boolean (the text "true" is none).
    std::optional<bool> boolean(std::string_view key) const;

    // "CFBundleIdentifier", if it holds a text.
    std::optional<std::string> identifier() const { return text("CFBundleIdentifier"); }

private:
    std::shared_ptr<const nlohmann::json> object_;
};

}  // namespace Platform
