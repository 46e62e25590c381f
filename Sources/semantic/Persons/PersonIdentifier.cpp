#include "semantic/Persons/PersonIdentifier.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <functional>

namespace semantic {

namespace Text = ::Platform::Text;

namespace {

constexpr std::size_t maximumEmailBytes = 254;

bool containsWhiteSpace(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();)
        if (Text::isWhiteSpace(Text::nextScalar(text, offset))) return true;
    return false;
}

}  // namespace

std::optional<std::string> normalizeEmail(std::string_view value) {
    const std::string_view text = Text::trim(value);
    if (text.empty() || text.size() > maximumEmailBytes || containsWhiteSpace(text)) return std::nullopt;
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (local.empty() || domain.empty()) return std::nullopt;
    if (domain.find('.') == std::string_view::npos || domain.front() == '.' || domain.back() == '.')
        return std::nullopt;
    // Lower-casing may lengthen the text ("İ", two bytes, becomes "i̇", three; a malformed byte
    // becomes U+FFFD), and the address given back must pass this function again.
    std::string address = Text::lowercased(text);
    if (address.size() > maximumEmailBytes) return std::nullopt;
    return address;
}

std::optional<std::string> normalizeE164(std::string_view value) {
    const std::string_view text = Text::trim(value);
    if (text.size() < 9 || text.size() > 16 || text.front() != '+' || text[1] == '0') return std::nullopt;
    for (char c : text.substr(1))
        if (c < '0' || c > '9') return std::nullopt;
    return std::string(text);
}

std::optional<PersonIdentifier> PersonIdentifier::email(std::string_view value) {
    auto address = normalizeEmail(value);
    if (!address) return std::nullopt;
    return PersonIdentifier(Case::email, {}, std::move(*address));
}

std::optional<PersonIdentifier> PersonIdentifier::e164(std::string_view value) {
    auto number = normalizeE164(value);
    if (!number) return std::nullopt;
    return PersonIdentifier(Case::e164, {}, std::move(*number));
}

std::optional<PersonIdentifier> PersonIdentifier::native(std::string_view source, std::string_view value) {
    std::string s = Text::lowercased(Text::trim(source));
    std::string_view v = Text::trim(value);
    if (s.empty() || s.size() > 64 || v.empty() || v.size() > 256) return std::nullopt;
    return PersonIdentifier(Case::native, std::move(s), std::string(v));
}

std::size_t PersonIdentifierHash::operator()(const PersonIdentifier& identifier) const noexcept {
    std::size_t seed = static_cast<std::size_t>(identifier.identifierCase());
    auto mix = [&seed](std::string_view text) {
        seed ^= std::hash<std::string_view>{}(text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    if (identifier.identifierCase() == PersonIdentifier::Case::native) mix(identifier.source());
    mix(identifier.value());
    return seed;
}

std::string_view PersonResolution::status() const { return ::Platform::Json::enumText(case_); }

PersonResolver::PersonResolver(const std::vector<PersonRecord>& records) {
    for (const auto& record : records) {
        if (Text::trim(record.personKey).empty()) continue;
        for (const auto& identifier : record.identifiers) {
            if (identifierCount_ >= maxIdentifierPairs) return;
            if (byIdentifier_[identifier].insert(record.personKey).second) ++identifierCount_;
        }
    }
}

PersonResolution PersonResolver::resolve(const PersonIdentifier& identifier) const {
    auto found = byIdentifier_.find(identifier);
    if (found == byIdentifier_.end()) return PersonResolution::notFound();
    if (found->second.size() == 1) return PersonResolution::unique(*found->second.begin());
    return PersonResolution::ambiguous(static_cast<std::int64_t>(found->second.size()));
}

}  // namespace semantic
