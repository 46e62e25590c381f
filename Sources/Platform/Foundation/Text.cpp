#include "Platform/Foundation/Text.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringoptions.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "Platform/Foundation/Utf8Blocks.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Platform::Text {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

void check(UErrorCode status, const char* operation) {
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string(operation) + ": " + u_errorName(status));
    }
}

icu::StringPiece piece(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("text too long for Unicode processing");
    }
    return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

// `text` when it is valid UTF-8, else its repaired form kept in `storage`.
std::string_view valid(std::string_view text, std::string& storage) {
    if (isValidUtf8(text)) return text;
    storage = repairUtf8(text);
    return storage;
}

const icu::Normalizer2& nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        check(status, "NFC normaliser");
        return n;
    }();
    return *instance;
}

const icu::Normalizer2& nfd() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        check(status, "NFD normaliser");
        return n;
    }();
    return *instance;
}

// NFC of valid UTF-8, without a copy when it is already normalised.
std::string_view nfcOf(std::string_view text, std::string& storage) {
    if (isAscii(text)) return text;
    UErrorCode status = U_ZERO_ERROR;
    if (nfc().isNormalizedUTF8(piece(text), status) && U_SUCCESS(status)) return text;
    storage.clear();
    status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&storage);
    nfc().normalizeUTF8(0, piece(text), sink, nullptr, status);
    check(status, "NFC normalisation");
    return storage;
}

std::string nfdOf(std::string_view text) {
    std::string out;
    UErrorCode status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&out);
    nfd().normalizeUTF8(0, piece(text), sink, nullptr, status);
    check(status, "NFD normalisation");
    return out;
}

enum class CaseMapping { lower, upper, fold };

// Case mapping of valid UTF-8. `locale` null: the default locale; "": the root locale.
std::string mapCase(std::string_view text, CaseMapping mapping, const char* locale) {
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    switch (mapping) {
    case CaseMapping::lower:
        icu::CaseMap::utf8ToLower(locale, 0, piece(text), sink, nullptr, status);
        break;
    case CaseMapping::upper:
        icu::CaseMap::utf8ToUpper(locale, 0, piece(text), sink, nullptr, status);
        break;
    case CaseMapping::fold:
        icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, piece(text), sink, nullptr, status);
        break;
    }
    check(status, "case mapping");
    return out;
}

// The extended grapheme cluster iterator of this thread, set on one UTF-8 text for the lifetime of
// the cursor. Offsets are UTF-8 byte offsets. Cursors must not nest on one thread.
class ClusterCursor {
public:
    explicit ClusterCursor(std::string_view text) : iterator_(iterator()) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text_, text.data(), static_cast<int64_t>(text.size()), &status);
        check(status, "grapheme text");
        iterator_.setText(&text_, status);
        check(status, "grapheme iterator");
    }
    ~ClusterCursor() { utext_close(&text_); }
    ClusterCursor(const ClusterCursor&) = delete;
    ClusterCursor& operator=(const ClusterCursor&) = delete;

    // The next boundary after the current one, or npos at the end.
    std::size_t next() {
        int32_t boundary = iterator_.next();
        return boundary == icu::BreakIterator::DONE ? std::string_view::npos
                                                     : static_cast<std::size_t>(boundary);
    }

    bool isBoundary(std::size_t offset) {
        if (offset > static_cast<std::size_t>(INT32_MAX)) return true;
        return iterator_.isBoundary(static_cast<int32_t>(offset));
    }

private:
    static icu::BreakIterator& iterator() {
        thread_local std::unique_ptr<icu::BreakIterator> instance = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> created(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            check(status, "grapheme iterator");
            return created;
        }();
        return *instance;
    }

    icu::BreakIterator& iterator_;
    UText text_ = UTEXT_INITIALIZER;
};

// Whether `part` occurs in `text` starting and ending on grapheme cluster boundaries of `text`.
bool findOnClusterBoundaries(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    std::size_t position = text.find(part);
    if (position == std::string_view::npos) return false;
    ClusterCursor cursor(text);
    while (position != std::string_view::npos) {
        if (cursor.isBoundary(position) && cursor.isBoundary(position + part.size())) return true;
        position = text.find(part, position + 1);
    }
    return false;
}

// The key under which texts compare ignoring case without a locale.
std::string foldKey(std::string_view text) {
    std::string storage;
    std::string_view input = valid(text, storage);
    std::string folded = mapCase(nfdOf(input), CaseMapping::fold, "");
    std::string composed;
    std::string_view key = nfcOf(folded, composed);
    return std::string(key);
}

bool isTrimSpace(char32_t c) {
    if (c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    if (c < 0x80) return c == U' ';
    int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// The scalar that ends at `end`, with its start; U+FFFD (never a member of a class) when the bytes
// before `end` do not end a well-formed scalar.
char32_t previousScalar(std::string_view text, std::size_t end, std::size_t& start) {
    std::size_t candidate = end - 1;
    for (int steps = 0; steps < 3 && candidate > 0 &&
                        (static_cast<unsigned char>(text[candidate]) & 0xC0) == 0x80;
         ++steps) {
        --candidate;
    }
    std::size_t offset = candidate;
    char32_t scalar = nextScalar(text.substr(0, end), offset);
    if (offset == end) {
        start = candidate;
        return scalar;
    }
    start = end - 1;
    return replacementCharacter;
}

}  // namespace

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// ---- Scalars and UTF-8 ----

char32_t nextScalar(std::string_view text, std::size_t& offset) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t length = text.size();
    UChar32 c;
    U8_NEXT(bytes, offset, length, c);
    return c < 0 ? replacementCharacter : static_cast<char32_t>(c);
}

void appendScalar(std::string& out, char32_t scalar) {
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = replacementCharacter;
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

namespace {

bool isValidUtf8Scalar(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t length = text.size();
    std::size_t offset = 0;
    while (offset < length) {
        // Runs of ASCII, the bulk of most texts, eight bytes at a time.
        std::uint64_t word;
        if (length - offset >= sizeof word) {
            std::memcpy(&word, bytes + offset, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                offset += sizeof word;
                continue;
            }
        }
        if (bytes[offset] < 0x80) {
            ++offset;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("ssse3")]] bool isValidUtf8Ssse3(std::string_view text) {
    using namespace detail;
    const Utf8Tables tables = utf8Tables();
    __m128i before = _mm_setzero_si128();
    __m128i faults = _mm_setzero_si128();
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        faults = _mm_or_si128(faults, blockFaults(tables, block, before));
        before = block;
        // A long text that fails stops at its next block of 1 KiB.
        if (((end - p) & 1023) == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
    // The rest, followed by at least one NUL byte: ASCII, so a sequence cut short at the end is a
    // fault there.
    alignas(16) char last[16] = {};
    std::memcpy(last, p, static_cast<std::size_t>(end - p));
    faults = _mm_or_si128(faults, blockFaults(tables, _mm_load_si128(reinterpret_cast<const __m128i*>(last)), before));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

bool isValidUtf8(std::string_view text) {
#if defined(__x86_64__) || defined(__i386__)
    if (text.size() >= 16 && detail::hasSsse3()) return isValidUtf8Ssse3(text);
#endif
    return isValidUtf8Scalar(text);
}

std::string repairUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t length = text.size();
    std::size_t offset = 0;
    while (offset < length) {
        std::size_t start = offset;
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            appendScalar(out, replacementCharacter);
        } else {
            out.append(text.substr(start, offset - start));
        }
    }
    return out;
}

void repairInPlace(std::string& text) {
    if (!isValidUtf8(text)) text = repairUtf8(text);
}

void repairInPlace(std::optional<std::string>& text) {
    if (text) repairInPlace(*text);
}

void repairInPlace(std::vector<std::string>& texts) {
    for (std::string& text : texts) repairInPlace(text);
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        nextScalar(text, offset);
        ++count;
    }
    return count;
}

std::string_view scalarPrefix(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken) {
        nextScalar(text, offset);
    }
    return text.substr(0, offset);
}

std::string_view boundedBytes(std::string_view text, std::int64_t limit) {
    if (limit <= 0) return text.substr(0, 0);
    if (static_cast<std::uint64_t>(limit) >= text.size()) return text;
    std::size_t max = static_cast<std::size_t>(limit);
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        nextScalar(text, next);
        if (next > max) break;
        offset = next;
    }
    return text.substr(0, offset);
}

// ---- Grapheme clusters ----

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    ClusterCursor cursor(text);
    std::size_t count = 0;
    while (cursor.next() != std::string_view::npos) ++count;
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    if (count == 0 || text.empty()) return text.substr(0, 0);
    // Every cluster holds at least one byte: a text of at most `count` bytes is whole.
    if (text.size() <= count) return text;
    ClusterCursor cursor(text);
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        std::size_t boundary = cursor.next();
        if (boundary == std::string_view::npos) break;
        end = boundary;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> clusters;
    if (text.empty()) return clusters;
    ClusterCursor cursor(text);
    std::size_t start = 0;
    for (std::size_t end = cursor.next(); end != std::string_view::npos; end = cursor.next()) {
        clusters.push_back(text.substr(start, end - start));
        start = end;
    }
    return clusters;
}

// ---- Canonical equivalence ----

namespace {

// The NFC comparison key of `text`: a view of `text` itself when it is valid and already in NFC,
// else of `storage`.
class NfcKey {
public:
    explicit NfcKey(std::string_view text) {
        if (isAscii(text)) {
            view_ = text;
            return;
        }
        std::string_view input = valid(text, repaired_);
        view_ = nfcOf(input, storage_);
    }
    NfcKey(const NfcKey&) = delete;
    NfcKey& operator=(const NfcKey&) = delete;
    std::string_view view() const { return view_; }

private:
    std::string repaired_;
    std::string storage_;
    std::string_view view_;
};

}  // namespace

std::string normalized(std::string_view text) { return std::string(NfcKey(text).view()); }

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    return NfcKey(a).view() == NfcKey(b).view();
}

std::strong_ordering canonicalCompare(std::string_view a, std::string_view b) {
    return NfcKey(a).view().compare(NfcKey(b).view()) <=> 0;
}

std::size_t canonicalHash(std::string_view text) {
    return std::hash<std::string_view>{}(NfcKey(text).view());
}

bool containsCanonically(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    if (isAscii(text) && isAscii(part) && text.find('\r') == std::string_view::npos) {
        return text.find(part) != std::string_view::npos;
    }
    return findOnClusterBoundaries(NfcKey(text).view(), NfcKey(part).view());
}

// ---- Case ----

std::string lowercased(std::string_view text) {
    if (isAscii(text)) return asciiLowercased(text);
    std::string storage;
    return mapCase(valid(text, storage), CaseMapping::lower, "");
}

std::string uppercased(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }
    std::string storage;
    return mapCase(valid(text, storage), CaseMapping::upper, "");
}

std::string caseFolded(std::string_view text) {
    if (isAscii(text)) return asciiLowercased(text);
    std::string storage;
    return mapCase(valid(text, storage), CaseMapping::fold, "");
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return compareIgnoringCase(a, b) == 0;
}

std::strong_ordering compareIgnoringCase(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        return std::lexicographical_compare_three_way(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return asciiLower(x) <=> asciiLower(y); });
    }
    return foldKey(a).compare(foldKey(b)) <=> 0;
}

bool localizedContainsIgnoringCase(std::string_view text, std::string_view part,
                                   std::string_view locale) {
    if (part.empty()) return false;
    std::string localeID(locale);
    const char* localeName = locale.empty() ? nullptr : localeID.c_str();
    auto key = [&](std::string_view input) {
        std::string storage;
        std::string lowered = mapCase(valid(input, storage), CaseMapping::lower, localeName);
        std::string folded = mapCase(lowered, CaseMapping::fold, "");
        std::string composed;
        return std::string(nfcOf(folded, composed));
    };
    return findOnClusterBoundaries(key(text), key(part));
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    if (isAscii(text) && isAscii(part)) {
        return asciiLowercased(text).find(asciiLowercased(part)) != std::string::npos;
    }
    return localizedContainsIgnoringCase(text, part);
}

// ---- White space ----

bool isWhiteSpace(char32_t scalar) {
    // In ASCII the property holds for the tab to the carriage return and the space only.
    if (scalar < 0x80) return scalar == U' ' || (scalar >= 0x09 && scalar <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE);
}

bool isMember(char32_t scalar, CharacterClass characterClass) {
    switch (characterClass) {
    case CharacterClass::whitespacesAndNewlines:
        return isTrimSpace(scalar);
    case CharacterClass::whitespaces:
        return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
    case CharacterClass::newlines:
        return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
               scalar == 0x2029;
    case CharacterClass::whiteSpace:
        return isWhiteSpace(scalar);
    }
    return false;
}

std::string_view trimStart(std::string_view text, CharacterClass characterClass) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        if (!isMember(nextScalar(text, next), characterClass)) break;
        offset = next;
    }
    return text.substr(offset);
}

std::string_view trimEnd(std::string_view text, CharacterClass characterClass) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end;
        if (!isMember(previousScalar(text, end, start), characterClass)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text, CharacterClass characterClass) {
    // A text whose first and last bytes are ASCII scalars outside the class is its own trim.
    if (!text.empty()) {
        const auto first = static_cast<unsigned char>(text.front());
        const auto last = static_cast<unsigned char>(text.back());
        if (first < 0x80 && last < 0x80 && !isMember(first, characterClass) && !isMember(last, characterClass))
            return text;
    }
    return trimEnd(trimStart(text, characterClass), characterClass);
}

std::vector<std::string_view> split(std::string_view text, CharacterClass characterClass) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t scalarStart = offset;
        if (isMember(nextScalar(text, offset), characterClass)) {
            if (scalarStart > start) pieces.push_back(text.substr(start, scalarStart - start));
            start = offset;
        }
    }
    if (text.size() > start) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty()) return result;
    std::size_t wordStart = 0;
    // The cluster [start, end) of `text`: a white-space one ends the word before it.
    const auto cluster = [&](std::size_t start, std::size_t end) {
        const auto first = static_cast<unsigned char>(text[start]);
        std::size_t offset = start;
        // The ASCII White_Space characters: tab to carriage return, and the space.
        if (first < 0x80 ? first == ' ' || (first >= '\t' && first <= '\r') : isWhiteSpace(nextScalar(text, offset))) {
            if (start > wordStart) result.push_back(text.substr(wordStart, start - wordStart));
            wordStart = end;
        }
    };
    const auto clusters = [&](std::size_t start, std::size_t end) {
        ClusterCursor cursor(text.substr(start, end - start));
        std::size_t clusterStart = start;
        for (std::size_t next = cursor.next(); next != std::string_view::npos; next = cursor.next()) {
            cluster(clusterStart, start + next);
            clusterStart = start + next;
        }
    };
    if (!isValidUtf8(text)) {
        clusters(0, text.size());
    } else {
        // Between two ASCII characters there is always a cluster boundary, except inside CR LF: no
        // ASCII character extends, prepends to or joins another. The text is cut at those certain
        // boundaries; a piece of one ASCII character (or CR LF) is a cluster of its own, and only the
        // pieces holding other scalars go through the break iterator, which finds in a piece that
        // starts and ends on boundaries the same boundaries as in the whole text.
        const auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) < 0x80; };
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = start + 1;
            bool plain = ascii(start);
            while (end < text.size() &&
                   !(ascii(end - 1) && ascii(end) && !(text[end - 1] == '\r' && text[end] == '\n'))) {
                plain = plain && ascii(end);
                ++end;
            }
            if (plain) cluster(start, end);
            else clusters(start, end);
            start = end;
        }
    }
    if (text.size() > wordStart) result.push_back(text.substr(wordStart));
    return result;
}

std::string collapseWhiteSpace(std::string_view text) {
    std::string out;
    for (std::string_view word : words(text)) {
        if (!out.empty()) out.push_back(' ');
        out.append(word);
    }
    return out;
}

}  // namespace Platform::Text
