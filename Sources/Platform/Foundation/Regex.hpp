#pragma once

// Regular expressions in ICU syntax over UTF-8 text.
//
// A `Regex` is compiled once and may be shared and used from any number of threads at the same time;
// each operation runs its own matcher. A pattern is searched anywhere in its subject unless it
// anchors itself; inline flags such as "(?i)" in the pattern apply as usual. `\s` is Unicode
// white space (it matches U+00A0) and `\d` any Unicode decimal digit.
//
// All offsets are UTF-8 byte offsets into the subject.

#include "Platform/Foundation/Error.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

// Failures of regular expressions. Codes: 0 `invalidPattern`, 1 `timedOut` (the match ran past its
// time limit), 2 `matchFailed` (the engine gave up for another reason, such as its backtracking
// stack limit).
enum class RegexErrorCode : std::int64_t { invalidPattern = 0, timedOut = 1, matchFailed = 2 };

class RegexError : public CaseError<RegexErrorCode> {
public:
    using CaseError::CaseError;
    std::string domain() const override { return "Platform.RegexError"; }
    std::string message() const override;
};

class Regex;

// A subject prepared once for several searches (for example one text run through many patterns).
// It keeps a view of the text: the text must outlive it and every match taken from it.
class RegexSubject {
public:
    explicit RegexSubject(std::string_view text);
    std::string_view text() const { return text_; }

private:
    friend class Regex;
    std::string_view text_;
    std::u16string units_;
    // UTF-8 offset of each UTF-16 index, one past the end included.
    std::vector<std::uint32_t> offsets_;
};

// One match: the whole match is group 0. Views point into the subject.
class RegexMatch {
public:
    struct Range {
        std::size_t start = 0;
        std::size_t end = 0;
        bool operator==(const Range&) const = default;
    };

    std::size_t start() const { return groups_[0]->start; }
    std::size_t end() const { return groups_[0]->end; }
    std::string_view text() const { return group(0).value(); }

    // The number of capture groups of the pattern (group 0 not counted).
    std::size_t groupCount() const { return groups_.size() - 1; }
    // Absent when the group did not take part in the match; throws std::out_of_range past groupCount.
    std::optional<Range> range(std::size_t group) const { return groups_.at(group); }
    std::optional<std::string_view> group(std::size_t group) const;

private:
    friend class Regex;
    RegexMatch(std::string_view subject, std::vector<std::optional<Range>> groups)
        : subject_(subject), groups_(std::move(groups)) {}
    std::string_view subject_;
    std::vector<std::optional<Range>> groups_;
};

class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        // "^" and "$" match at line ends as well.
        bool anchorsMatchLines = false;
        // "." matches line terminators as well.
        bool dotMatchesLineSeparators = false;
        // The engine's own work limit, in its units of roughly one millisecond of matching, counted
        // in steps rather than on a clock (so a given pattern and subject always stop at the same
        // point). Zero: no limit. Set it for patterns that come from outside.
        std::int32_t timeLimit = 0;
    };

    // Throws RegexError (invalidPattern) naming the problem and its place in the pattern.
    static Regex compile(std::string_view pattern, Options options);
    static Regex compile(std::string_view pattern) { return compile(pattern, Options{}); }
    // Nothing for an invalid pattern.
    static std::optional<Regex> tryCompile(std::string_view pattern, Options options);
    static std::optional<Regex> tryCompile(std::string_view pattern) {
        return tryCompile(pattern, Options{});
    }

    // `literal` with every pattern metacharacter escaped, so that it matches itself.
    static std::string escape(std::string_view literal);

    const std::string& pattern() const;
    std::size_t groupCount() const;

    // Every operation below throws RegexError (timedOut or matchFailed) when the engine stops
    // before it has an answer; "no match" is never used for that.

    // The first match anywhere in the subject.
    std::optional<RegexMatch> search(std::string_view subject) const;
    std::optional<RegexMatch> search(const RegexSubject& subject) const;
    bool isFound(std::string_view subject) const { return search(subject).has_value(); }

    // A match of the whole subject.
    std::optional<RegexMatch> matchWhole(std::string_view subject) const;

    // Every non-overlapping match, in order.
    std::vector<RegexMatch> searchAll(std::string_view subject) const;

    // Replaces every non-overlapping match (or only the first) by `replacement`, in which "$n"
    // stands for group n and "\" quotes the next character.
    std::string replaceAll(std::string_view subject, std::string_view replacement) const;
    std::string replaceFirst(std::string_view subject, std::string_view replacement) const;

    ~Regex();
    Regex(const Regex&);
    Regex& operator=(const Regex&);
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

private:
    struct Compiled;
    class Matcher;
    Matcher matcher(const RegexSubject& subject) const;
    explicit Regex(std::shared_ptr<const Compiled> compiled);
    std::string replace(std::string_view subject, std::string_view replacement, bool all) const;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace Platform
