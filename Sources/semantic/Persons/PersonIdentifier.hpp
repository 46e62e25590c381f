#pragma once

// Identifiers that name a person in captured content (an e-mail address, a telephone number, an
// application's own user identifier) in canonical form, and an index from identifiers to the keys
// of known persons.

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace semantic {

// The address trimmed and lowercased as a whole; nothing unless it has at most 254 UTF-8 bytes both
// as given and lowercased, no white space, exactly one "@" with text on both sides and a domain with
// an inner ".". An address it gives back gives itself back again.
std::optional<std::string> normalizeEmail(std::string_view value);

// The trimmed number when it is "+" followed by 8 to 15 ASCII digits, the first not "0"; otherwise
// nothing.
std::optional<std::string> normalizeE164(std::string_view value);

class PersonIdentifier {
public:
    enum class Case : std::uint8_t { email = 0, e164 = 1, native = 2 };

    // Each factory gives nothing when the value has no canonical form.
    static std::optional<PersonIdentifier> email(std::string_view value);
    static std::optional<PersonIdentifier> e164(std::string_view value);
    // The source trimmed and lowercased (1 to 64 UTF-8 bytes), the value trimmed with its letter
    // case kept (1 to 256 UTF-8 bytes).
    static std::optional<PersonIdentifier> native(std::string_view source, std::string_view value);

    Case identifierCase() const { return case_; }
    // The address or number; for `native`, the value.
    const std::string& value() const { return value_; }
    // For `native` only; empty otherwise.
    const std::string& source() const { return source_; }

    bool operator==(const PersonIdentifier&) const = default;

private:
    PersonIdentifier(Case identifierCase, std::string source, std::string value)
        : case_(identifierCase), source_(std::move(source)), value_(std::move(value)) {}

    Case case_;
    std::string source_;
    std::string value_;
};

struct PersonIdentifierHash {
    std::size_t operator()(const PersonIdentifier& identifier) const noexcept;
};

struct PersonRecord {
    std::string personKey;
    std::vector<PersonIdentifier> identifiers;

    bool operator==(const PersonRecord&) const = default;
};

// What an identifier says about the known persons.
class PersonResolution {
public:
    enum class Case : std::uint8_t { unique, ambiguous, notFound };

    static PersonResolution unique(std::string personKey) { return {Case::unique, std::move(personKey), 0}; }
    static PersonResolution ambiguous(std::int64_t candidateCount) { return {Case::ambiguous, {}, candidateCount}; }
    static PersonResolution notFound() { return {Case::notFound, {}, 0}; }

    Case resolutionCase() const { return case_; }
    const std::string& personKey() const { return personKey_; }  // `unique` only
    std::int64_t candidateCount() const { return candidateCount_; }  // `ambiguous` only
    // "unique", "ambiguous" or "not_found".
    std::string_view status() const;

    bool operator==(const PersonResolution&) const = default;

private:
    PersonResolution(Case resolutionCase, std::string personKey, std::int64_t candidateCount)
        : case_(resolutionCase), personKey_(std::move(personKey)), candidateCount_(candidateCount) {}

    Case case_;
    std::string personKey_;
    std::int64_t candidateCount_;
};

// An index from identifiers to the keys of the persons they name, holding at most
// `maxIdentifierPairs` distinct (identifier, person key) pairs.
class PersonResolver {
public:
    static constexpr std::int64_t maxIdentifierPairs = 4096;

    // Records whose key is blank are skipped; building stops once the pair limit is reached.
    explicit PersonResolver(const std::vector<PersonRecord>& records);

    PersonResolution resolve(const PersonIdentifier& identifier) const;

    const std::unordered_map<PersonIdentifier, std::set<std::string>, PersonIdentifierHash>& byIdentifier() const {
        return byIdentifier_;
    }
    std::int64_t identifierCount() const { return identifierCount_; }

private:
    std::unordered_map<PersonIdentifier, std::set<std::string>, PersonIdentifierHash> byIdentifier_;
    std::int64_t identifierCount_ = 0;
};

}  // namespace semantic

namespace Platform::Json {

template <>
struct EnumText<semantic::PersonResolution::Case> {
    using E = semantic::PersonResolution::Case;
    static constexpr std::array cases{
        std::pair{E::unique, std::string_view("unique")},
        std::pair{E::ambiguous, std::string_view("ambiguous")},
        std::pair{E::notFound, std::string_view("not_found")},
    };
};

}  // namespace Platform::Json
