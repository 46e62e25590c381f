#include "Localization/Term.hpp"

#include "Platform/Foundation/Regex.hpp"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace Localization {

namespace {

// Chinese and Japanese characters: Han ideographs, Hiragana, Katakana, CJK symbols and
// punctuation, and half- and full-width forms.
constexpr std::string_view cjkClass = R"([\p{Han}\p{Hiragana}\p{Katakana}\u3000-\u303F\uFF00-\uFFEF])";

// Which cached languages have own forms; the others are never cached.
std::optional<std::size_t> cacheSlot(Language language) {
    switch (language) {
        case Language::simplifiedChinese: return 0;
        case Language::japanese: return 1;
        case Language::traditionalChinese: return 2;
        default: return std::nullopt;
    }
}

// A replacement template that inserts `text` as it stands.
std::string literalReplacement(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '$') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

// The expression that finds a term with the one space that joins it to a CJK neighbour.
Platform::Regex termExpression(Term term) {
    std::string pattern;
    pattern += "(?:(?<=";
    pattern += cjkClass;
    pattern += ") )?";
    pattern += Platform::Regex::escape(term.english());
    pattern += "(?: (?=";
    pattern += cjkClass;
    pattern += "))?";
    return Platform::Regex::compile(pattern);
}

const std::array<Platform::Regex, 2>& termExpressions() {
    static const std::array<Platform::Regex, 2> expressions{termExpression(Term::product),
                                                            termExpression(Term::deepWork)};
    return expressions;
}

std::string replaceTerms(std::string_view text, Language language) {
    std::string result(text);
    for (Term term : Term::allCases()) {
        if (result.find(term.english()) == std::string::npos) continue;
        result = termExpressions()[term].replaceAll(result, literalReplacement(term.name(language)));
    }
    return result;
}

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using TextMap = std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>>;

struct TermCache {
    std::mutex mutex;
    std::array<TextMap, 3> texts;
};

TermCache& termCache() {
    static TermCache cache;
    return cache;
}

}  // namespace

const std::array<Term, 2>& Term::allCases() {
    static constexpr std::array<Term, 2> cases{product, deepWork};
    return cases;
}

std::string_view Term::english() const { return value_ == product ? "Tolvi" : "Deep Work"; }

std::string_view Term::name(Language language) const {
    switch (language) {
        case Language::simplifiedChinese:
        case Language::traditionalChinese: return value_ == product ? "托维" : "深度工作";
        case Language::japanese: return value_ == product ? "トルヴィ" : "ディープワーク";
        default: return english();
    }
}

std::string Term::name(std::string_view text, Language language) {
    std::optional<std::size_t> slot = cacheSlot(language);
    if (!slot) return std::string(text);
    TermCache& cache = termCache();
    {
        std::lock_guard lock(cache.mutex);
        const TextMap& texts = cache.texts[*slot];
        if (auto found = texts.find(text); found != texts.end()) return found->second;
    }
    // Computed outside the lock: two threads that miss on the same text both compute the same value.
    std::string replaced = replaceTerms(text, language);
    std::lock_guard lock(cache.mutex);
    cache.texts[*slot].try_emplace(std::string(text), replaced);
    return replaced;
}

std::size_t Term::cachedCount(Language language) {
    std::optional<std::size_t> slot = cacheSlot(language);
    if (!slot) return 0;
    TermCache& cache = termCache();
    std::lock_guard lock(cache.mutex);
    return cache.texts[*slot].size();
}

}  // namespace Localization
