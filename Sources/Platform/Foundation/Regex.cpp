#include "Platform/Foundation/Regex.hpp"

#include "Platform/Foundation/Text.hpp"

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <climits>
#include <stdexcept>

namespace Platform {

std::string RegexError::message() const {
    switch (kind()) {
    case Code::invalidPattern:
        return "invalid regular expression: " + detail();
    case Code::timedOut:
        return "regular expression ran past its time limit: " + detail();
    case Code::matchFailed:
        return "regular expression match failed: " + detail();
    }
    return detail();
}

struct Regex::Compiled {
    std::string pattern;
    Options options;
    std::unique_ptr<icu::RegexPattern> icuPattern;
    std::size_t groupCount = 0;
};

namespace {

[[noreturn]] void throwMatchFailure(UErrorCode status, const std::string& pattern) {
    if (status == U_REGEX_TIME_OUT) {
        throw RegexError(RegexError::Code::timedOut, pattern);
    }
    throw RegexError(RegexError::Code::matchFailed, pattern + " (" + u_errorName(status) + ")");
}

icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

// ---- RegexSubject ----

RegexSubject::RegexSubject(std::string_view text) : text_(text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
        throw std::length_error("text too long for a regular expression subject");
    }
    units_.reserve(text.size());
    if (Text::isAscii(text)) {
        units_.assign(text.begin(), text.end());
        return;  // offsets_ stays empty: UTF-16 indices equal byte offsets
    }
    offsets_.reserve(text.size() + 1);
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t start = offset;
        char32_t scalar = Text::nextScalar(text, offset);
        if (scalar >= 0x10000) {
            char32_t v = scalar - 0x10000;
            units_.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units_.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
            offsets_.push_back(static_cast<std::uint32_t>(start));
            offsets_.push_back(static_cast<std::uint32_t>(start));
        } else {
            units_.push_back(static_cast<char16_t>(scalar));
            offsets_.push_back(static_cast<std::uint32_t>(start));
        }
    }
    offsets_.push_back(static_cast<std::uint32_t>(text.size()));
}

// ---- RegexMatch ----

std::optional<std::string_view> RegexMatch::group(std::size_t index) const {
    const std::optional<Range>& r = groups_.at(index);
    if (!r) return std::nullopt;
    return subject_.substr(r->start, r->end - r->start);
}

// ---- Regex ----

Regex::Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
Regex::~Regex() = default;
Regex::Regex(const Regex&) = default;
Regex& Regex::operator=(const Regex&) = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

Regex Regex::compile(std::string_view pattern, Options options) {
    if (!Text::isValidUtf8(pattern)) {
        throw RegexError(RegexError::Code::invalidPattern, "the pattern is not valid UTF-8");
    }
    if (pattern.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
        throw RegexError(RegexError::Code::invalidPattern, "the pattern is too long");
    }
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.anchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;

    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(utf16(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        std::string detail = "\"" + std::string(pattern) + "\": " + u_errorName(status);
        if (parseError.offset >= 0) detail += " at offset " + std::to_string(parseError.offset);
        throw RegexError(RegexError::Code::invalidPattern, detail);
    }
    std::unique_ptr<icu::RegexMatcher> probe(compiled->matcher(status));
    if (U_FAILURE(status) || !probe) {
        throw RegexError(RegexError::Code::invalidPattern,
                         "\"" + std::string(pattern) + "\": " + u_errorName(status));
    }
    auto result = std::make_shared<Compiled>();
    result->groupCount = static_cast<std::size_t>(probe->groupCount());
    result->pattern = std::string(pattern);
    result->options = options;
    result->icuPattern = std::move(compiled);
    return Regex(std::move(result));
}

std::optional<Regex> Regex::tryCompile(std::string_view pattern, Options options) {
    try {
        return compile(pattern, options);
    } catch (const RegexError&) {
        return std::nullopt;
    }
}

std::string Regex::escape(std::string_view literal) {
    static constexpr std::string_view metacharacters = "\\^$.|?*+()[]{}";
    std::string out;
    out.reserve(literal.size() * 2);
    for (char c : literal) {
        if (metacharacters.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

const std::string& Regex::pattern() const { return compiled_->pattern; }

std::size_t Regex::groupCount() const {
    return compiled_->groupCount;
}

// A matcher over the UTF-16 units of one prepared subject; the units must outlive it.
class Regex::Matcher {
public:
    Matcher(const icu::RegexPattern& pattern, const std::u16string& units, std::int32_t timeLimit,
            const std::string& patternText)
        : input_(false, units.data(), static_cast<int32_t>(units.size())), patternText_(patternText) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(pattern.matcher(status));
        if (U_FAILURE(status) || !matcher_) throwMatchFailure(status, patternText_);
        matcher_->reset(input_);
        if (timeLimit > 0) {
            matcher_->setTimeLimit(timeLimit, status);
            if (U_FAILURE(status)) throwMatchFailure(status, patternText_);
        }
    }

    bool find() {
        UErrorCode status = U_ZERO_ERROR;
        bool found = matcher_->find(status);
        if (U_FAILURE(status)) throwMatchFailure(status, patternText_);
        return found;
    }

    bool matches() {
        UErrorCode status = U_ZERO_ERROR;
        bool found = matcher_->matches(status);
        if (U_FAILURE(status)) throwMatchFailure(status, patternText_);
        return found;
    }

    icu::UnicodeString replace(const icu::UnicodeString& replacement, bool all) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString result = all ? matcher_->replaceAll(replacement, status)
                                        : matcher_->replaceFirst(replacement, status);
        if (U_FAILURE(status)) throwMatchFailure(status, patternText_);
        return result;
    }

    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    icu::RegexMatcher& get() { return *matcher_; }

private:
    icu::UnicodeString input_;
    const std::string& patternText_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

namespace {

// The groups of the current match of `matcher` as UTF-8 byte ranges of the subject.
std::vector<std::optional<RegexMatch::Range>> readGroups(icu::RegexMatcher& matcher,
                                                         const std::vector<std::uint32_t>& offsets) {
    auto toByte = [&](int32_t index) -> std::size_t {
        return offsets.empty() ? static_cast<std::size_t>(index) : offsets[static_cast<std::size_t>(index)];
    };
    std::vector<std::optional<RegexMatch::Range>> groups;
    int32_t count = matcher.groupCount();
    groups.reserve(static_cast<std::size_t>(count) + 1);
    for (int32_t g = 0; g <= count; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t start = matcher.start(g, status);
        int32_t end = matcher.end(g, status);
        if (U_FAILURE(status) || start < 0 || end < 0) {
            groups.push_back(std::nullopt);
        } else {
            groups.push_back(RegexMatch::Range{toByte(start), toByte(end)});
        }
    }
    return groups;
}

}  // namespace

Regex::Matcher Regex::matcher(const RegexSubject& subject) const {
    return Matcher(*compiled_->icuPattern, subject.units_, compiled_->options.timeLimit, compiled_->pattern);
}

std::optional<RegexMatch> Regex::search(const RegexSubject& subject) const {
    Matcher m = matcher(subject);
    if (!m.find()) return std::nullopt;
    return RegexMatch(subject.text_, readGroups(m.get(), subject.offsets_));
}

std::optional<RegexMatch> Regex::search(std::string_view subject) const {
    return search(RegexSubject(subject));
}

std::optional<RegexMatch> Regex::matchWhole(std::string_view text) const {
    RegexSubject subject(text);
    Matcher m = matcher(subject);
    if (!m.matches()) return std::nullopt;
    return RegexMatch(subject.text_, readGroups(m.get(), subject.offsets_));
}

std::vector<RegexMatch> Regex::searchAll(std::string_view text) const {
    RegexSubject subject(text);
    Matcher m = matcher(subject);
    std::vector<RegexMatch> matches;
    while (m.find()) matches.push_back(RegexMatch(subject.text_, readGroups(m.get(), subject.offsets_)));
    return matches;
}

std::string Regex::replace(std::string_view text, std::string_view replacement, bool all) const {
    RegexSubject subject(text);
    Matcher m = matcher(subject);
    if (!m.find()) return std::string(text);
    m.get().reset();
    std::string out;
    m.replace(utf16(replacement), all).toUTF8String(out);
    return out;
}

std::string Regex::replaceAll(std::string_view subject, std::string_view replacement) const {
    return replace(subject, replacement, true);
}

std::string Regex::replaceFirst(std::string_view subject, std::string_view replacement) const {
    return replace(subject, replacement, false);
}

}  // namespace Platform
