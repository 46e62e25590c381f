// The link tags that ICU's engine finds with the page patterns themselves: the reference the
// linear scan must agree with, for the tests and the fuzz target. Quadratic in a tag's length.
#pragma once

#include "MacHost/PageKit/LinkTags.hpp"
#include "Platform/Foundation/Regex.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost::Testing {

inline std::vector<LinkTag> linkTagsByPatterns(std::string_view text) {
    const Platform::Regex::Options ignoringCase{.caseInsensitive = true};
    static const Platform::Regex tag = Platform::Regex::compile(R"(<link\b[^>]*>)", ignoringCase);
    static const std::array<Platform::Regex, 4> attributes = [&] {
        const auto pattern = [&](const char* name) {
            return Platform::Regex::compile(std::string(R"(\b)") + name + R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re",
                                            ignoringCase);
        };
        return std::array<Platform::Regex, 4>{pattern("rel"), pattern("href"), pattern("sizes"), pattern("type")};
    }();
    std::vector<LinkTag> tags;
    for (const Platform::RegexMatch& match : tag.searchAll(text)) {
        const std::string tagText(match.text());
        std::array<std::optional<std::string>, 4> values;
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (const auto found = attributes[i].search(tagText)) {
                for (std::size_t group = 1; group <= 3 && !values[i]; ++group) {
                    if (const auto value = found->group(group)) values[i] = std::string(*value);
                }
            }
        }
        tags.push_back(LinkTag{.rel = values[0], .href = values[1], .sizes = values[2], .type = values[3]});
    }
    return tags;
}

}  // namespace MacHost::Testing
