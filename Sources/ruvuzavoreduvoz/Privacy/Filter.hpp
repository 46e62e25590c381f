#pragma once

#include "ruvuzavoreduvoz/Privacy/Recent.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ruvuzavoreduvoz::Privacy {

// Redacts the texts of one tree walk. It remembers its results for the walk (by input text) and
// shares them with later walks through the cache of recent results (by digest). A walk creates one
// filter at its start and drops it at its end, so raw input texts are held only for one walk; a
// filter is never shared between threads.
class Filter {
public:
    using Redactor = std::function<std::string(std::string_view)>;

    // Redacts with `Privacy::redact` and shares results through the process-wide cache.
    Filter();
    // Redacts with `redactor` and shares results through `recent`, which must outlive the filter.
    Filter(SharedRecent& recent, Redactor redactor);

    // The redacted form of `text`. An empty text is returned at once and remembered nowhere.
    std::string redact(std::string_view text);

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using Values = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

    // The results of this walk so far, by input text.
    const Values& values() const { return values_; }

private:
    SharedRecent* recent_;
    Redactor redactor_;
    Values values_;
};

}  // namespace ruvuzavoreduvoz::Privacy
