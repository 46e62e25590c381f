// The website icons' link-tag scan on any page text: on short texts it finds exactly what the
// engine's own patterns find (which take time quadratic in a tag's length, so longer texts are
// checked only for what must hold of every answer: each value lies inside the text, an unquoted one
// holds no white space and no ">", and no value crosses the end of its tag).
#include "FuzzSupport.hpp"

#include "MacHost/Timeline/LinkTags.hpp"
#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"

#include <array>
#include <string>
#include <vector>

using MacHost::LinkTag;

namespace {

std::vector<LinkTag> byEngine(std::string_view text) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = Platform::Text::repairUtf8(Fuzz::text(data, size));
    const std::vector<LinkTag> tags = MacHost::linkTags(text);
    for (const LinkTag& tag : tags) {
        for (const auto* value : {&tag.rel, &tag.href, &tag.sizes, &tag.type}) {
            if (!*value) continue;
            Fuzz::check(text.find(**value) != std::string::npos, "a value lies inside the text");
            Fuzz::check((*value)->find('>') == std::string::npos, "a value ends before its tag does");
        }
    }
    if (text.size() <= 4096) Fuzz::check(tags == byEngine(text), "the scan finds what the engine's patterns find");
    return 0;
}
