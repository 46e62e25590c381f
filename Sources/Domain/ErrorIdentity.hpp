#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class Error;
}

namespace Domain {

// A failure reduced to what may be stored, logged or sent: its error domain and code, without its
// message.
struct ErrorIdentity {
    // At most `maximumDomainLength` grapheme clusters when built here; decoding keeps what is stored.
    std::string domain{};
    std::int64_t code = 0;

    static constexpr std::size_t maximumDomainLength = 128;
    // The separator of `text(identities)`: a space, U+2192 RIGHTWARDS ARROW, a space.
    static constexpr std::string_view separator = " \u2192 ";

    ErrorIdentity() = default;
    // The first `maximumDomainLength` grapheme clusters of `domain`, and `code` unchanged.
    ErrorIdentity(std::string_view domain, std::int64_t code);

    // "<domain> <code>", the code in decimal.
    std::string text() const;
    // The text of each identity, in order, joined by `separator`; empty for no identities.
    static std::string text(const std::vector<ErrorIdentity>& identities);

    // The identities of `error` and of the errors underlying it, breadth-first and without repeats:
    // the error's own identity first. The walk is bounded whatever the graph: at most 16 errors, none
    // more than 4 levels below the root, and at most 64 underlying entries examined. Errors are told
    // apart by object identity, so an error reachable along several paths, or one that lists itself
    // or an ancestor, is walked once. Never empty.
    static std::vector<ErrorIdentity> chain(const Platform::Error& error);
    // As above, for any caught exception: our own errors as they are, any other one as bridged.
    static std::vector<ErrorIdentity> chain(const std::exception_ptr& error);

    nlohmann::json toJson() const;
    static ErrorIdentity fromJson(const nlohmann::json& json);

    // Text equality is canonical equivalence.
    bool operator==(const ErrorIdentity& other) const;
};

}  // namespace Domain

template <>
struct std::hash<Domain::ErrorIdentity> {
    std::size_t operator()(const Domain::ErrorIdentity& identity) const noexcept;
};
