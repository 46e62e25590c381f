#pragma once

// The texts that describe the menu-bar mascot: the names of its shapes, colours and expressions and
// the captions of the icon-review tool, for every interface language side by side. They come from
// the resource "mascot.json" installed beside the executable, not from the translation tables.

#include "Localization/Language.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Localization {

class Mascot {
public:
    // One entry: a text, or a list of texts addressed by position.
    using Value = std::variant<std::string, std::vector<std::string>>;
    // Language raw value -> key -> entry.
    using Catalogue = std::map<std::string, std::map<std::string, Value, std::less<>>, std::less<>>;

    // Reads the catalogue's JSON form: an object whose keys are language raw values, each holding
    // an object of entries, each a string or an array of strings. Anything else anywhere (a number
    // entry, say) fails the whole catalogue with Platform::DecodingError.
    static Catalogue decode(std::string_view json);

    // Where the catalogue is installed: "mascot.json" in the folder of the running executable.
    static std::filesystem::path location();

    // The entry of `key` for `language`: a text entry's text (any index ignored), or the text at
    // position `index` (from 0) of a list entry; no other language is consulted. The key itself
    // when the catalogue could not be read, or the language, the key or the position is absent;
    // each such miss is logged once. Reads the catalogue from `location()` on first use, once per
    // process. Safe from any thread.
    static std::string text(std::string_view key, std::optional<std::int64_t> index, Language language);

    // A catalogue read from `file`. One that cannot be read or decoded is logged once and kept
    // empty: every lookup then gives its key, without a log entry of its own.
    explicit Mascot(const std::filesystem::path& file);
    explicit Mascot(Catalogue catalogue);
    Mascot(const Mascot&) = delete;
    Mascot& operator=(const Mascot&) = delete;

    // As `text`, on this catalogue.
    std::string lookup(std::string_view key, std::optional<std::int64_t> index, Language language) const;

private:
    std::string miss(std::string_view key, std::optional<std::int64_t> index, Language language,
                     std::string_view what) const;

    Catalogue catalogue_;
    bool readable_ = true;
    mutable std::mutex mutex_;
    mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace Localization
