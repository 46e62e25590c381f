#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {

// One "<link ...>" tag of a page and the four attributes the website icons read from it.
struct LinkTag {
    std::optional<std::string> rel{};
    std::optional<std::string> href{};
    std::optional<std::string> sizes{};
    std::optional<std::string> type{};

    friend bool operator==(const LinkTag&, const LinkTag&) = default;
};

// The tags that the ICU pattern `<link\b[^>]*>` finds in `text` (valid UTF-8), ignoring case, in
// document order, each with the attributes that `\b<name>\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))`
// finds first inside the tag, ignoring case (the value is the first group that took part). The
// same results as those patterns, in time linear in the text: the engine takes time quadratic in
// the length of an unclosed tag.
std::vector<LinkTag> linkTags(std::string_view text);

}  // namespace MacHost
