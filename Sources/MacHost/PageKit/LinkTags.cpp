#include "MacHost/PageKit/LinkTags.hpp"

#include "Platform/Foundation/Text.hpp"

#include <unicode/uchar.h>

#include <array>

namespace MacHost {

namespace {

// The scalar at `offset` and the offset after it; `text` is valid UTF-8.
char32_t scalarAt(std::string_view text, std::size_t& offset) {
    return Platform::Text::nextScalar(text, offset);
}

// Whether `c` is the lower-case ASCII letter `letter` once case is folded, as the engine compares
// text under case-insensitive matching (so KELVIN SIGN is a "k" and LONG S an "s").
bool foldsTo(char32_t c, char letter) {
    if (c < 0x80) return letter == Platform::Text::asciiLower(static_cast<char>(c));
    return u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT) == static_cast<UChar32>(letter);
}

// Characters the engine skips when it looks for a word boundary.
bool isCombining(char32_t c) {
    const auto scalar = static_cast<UChar32>(c);
    return u_hasBinaryProperty(scalar, UCHAR_GRAPHEME_EXTEND) || u_charType(scalar) == U_FORMAT_CHAR;
}

// The engine's word characters: [\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\u200c\u200d].
bool isWord(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    const auto scalar = static_cast<UChar32>(c);
    if (c == 0x200C || c == 0x200D || u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC)) return true;
    return (U_GET_GC_MASK(scalar) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

bool isSpace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// Matches `word` (lower-case ASCII) at `offset`, ignoring case; on success `offset` is moved past it.
bool matchWord(std::string_view text, std::size_t& offset, std::string_view word) {
    std::size_t at = offset;
    for (const char letter : word) {
        if (at >= text.size()) return false;
        if (!foldsTo(scalarAt(text, at), letter)) return false;
    }
    offset = at;
    return true;
}

// Whether the scalar before `offset` (skipping combining characters, back to the start) is a word
// character.
bool wordBefore(std::string_view text, std::size_t offset) {
    while (offset > 0) {
        std::size_t start = offset - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t at = start;
        const char32_t c = scalarAt(text, at);
        if (!isCombining(c)) return isWord(c);
        offset = start;
    }
    return false;
}

// The first position at or after `from` of `quote` in `tag`, remembered: asked with positions that
// never decrease, it scans the tag once in all.
class QuoteFinder {
public:
    QuoteFinder(std::string_view tag, char quote) : tag_(tag), quote_(quote) {}
    std::size_t next(std::size_t from) {
        if (found_ != std::string_view::npos && found_ >= from) return found_;
        if (searchedTo_ == std::string_view::npos) return std::string_view::npos;
        found_ = tag_.find(quote_, std::max(from, searchedTo_));
        searchedTo_ = found_ == std::string_view::npos ? std::string_view::npos : found_ + 1;
        return found_;
    }

private:
    std::string_view tag_;
    char quote_;
    std::size_t found_ = std::string_view::npos;
    std::size_t searchedTo_ = 0;
};

// The first match in `tag` of `\b<name>\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))`, ignoring case.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    QuoteFinder doubleQuote(tag, '"');
    QuoteFinder singleQuote(tag, '\'');
    for (std::size_t start = 0; start < tag.size();) {
        std::size_t at = start;
        const bool nameHere = matchWord(tag, at, name) && !wordBefore(tag, start);
        std::size_t next = start;
        scalarAt(tag, next);
        if (nameHere) {
            while (at < tag.size()) {
                std::size_t probe = at;
                if (!isSpace(scalarAt(tag, probe))) break;
                at = probe;
            }
            if (at < tag.size() && tag[at] == '=') {
                ++at;
                while (at < tag.size()) {
                    std::size_t probe = at;
                    if (!isSpace(scalarAt(tag, probe))) break;
                    at = probe;
                }
                if (at < tag.size()) {
                    if (tag[at] == '"') {
                        if (const std::size_t close = doubleQuote.next(at + 1); close != std::string_view::npos) {
                            return std::string(tag.substr(at + 1, close - at - 1));
                        }
                    }
                    if (tag[at] == '\'') {
                        if (const std::size_t close = singleQuote.next(at + 1); close != std::string_view::npos) {
                            return std::string(tag.substr(at + 1, close - at - 1));
                        }
                    }
                    std::size_t end = at;
                    while (end < tag.size()) {
                        std::size_t probe = end;
                        const char32_t c = scalarAt(tag, probe);
                        if (c == '>' || isSpace(c)) break;
                        end = probe;
                    }
                    if (end > at) return std::string(tag.substr(at, end - at));
                }
            }
        }
        start = next;
    }
    return std::nullopt;
}

}  // namespace

std::vector<LinkTag> linkTags(std::string_view text) {
    std::vector<LinkTag> tags;
    for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
        std::size_t at = open + 1;
        if (!matchWord(text, at, "link")) continue;
        // \b after "link": the next character is not a word character, and not a combining one.
        if (at < text.size()) {
            std::size_t probe = at;
            const char32_t c = scalarAt(text, probe);
            if (isCombining(c) || isWord(c)) continue;
        }
        const std::size_t close = text.find('>', at);
        if (close == std::string_view::npos) break;  // no later tag can close either
        const std::string_view tag = text.substr(open, close + 1 - open);
        tags.push_back(LinkTag{.rel = attribute(tag, "rel"),
                               .href = attribute(tag, "href"),
                               .sizes = attribute(tag, "sizes"),
                               .type = attribute(tag, "type")});
        open = close;
    }
    return tags;
}

}  // namespace MacHost
