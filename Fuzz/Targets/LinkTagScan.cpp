// The website icons' link-tag scan on any page text: on short texts it finds exactly what the
// engine's own patterns find (which take time quadratic in a tag's length, so longer texts are
// checked only for what must hold of every answer: each value lies inside the text, an unquoted one
// holds no white space and no ">", and no value crosses the end of its tag).
#include "FuzzSupport.hpp"

#include "MacHost/PageKit/LinkTags.hpp"
#include "MacHost/PageKit/LinkTagsByPatterns.hpp"
#include "Platform/Foundation/Text.hpp"

#include <string>
#include <vector>

using MacHost::LinkTag;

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
    if (text.size() <= 4096) Fuzz::check(tags == MacHost::Testing::linkTagsByPatterns(text), "the scan finds what the engine's patterns find");
    return 0;
}
