#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The information a program carries about itself: the keys of the JSON object in "Info.json" beside
// its executable. Only keys that hold texts are kept; a key that holds anything else reads as absent.
class BundleInfo {
public:
    // A bundle without any keys.
    BundleInfo() = default;

    // The text keys of `object`. Fails with DecodingError (typeMismatch) when it is not an object.
    static BundleInfo fromJson(const nlohmann::json& object);

    // "Info.json" in `folder`; a bundle without keys when there is no such file. Fails with
    // SystemError when the file cannot be read and with DecodingError when it is not a JSON object.
    static BundleInfo load(const std::filesystem::path& folder);

    // The running program's: "Info.json" in the folder of /proc/self/exe.
    static BundleInfo main();

    // The text under `key`, if the key holds one.
    std::optional<std::string> text(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace Platform
