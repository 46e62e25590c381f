#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace Domain {

// The table of well-known websites: which of them a host belongs to, and what kind of page a path
// of that site shows.
class Website {
public:
    enum Value : std::uint8_t { youtube, bilibili, x, reddit, zhihu, juejin, hackerNews, github, stackOverflow, wikipedia };

    // The kind of page.
    class View {
    public:
        enum Value : std::uint8_t { listing, video, post, article, question, issue, repository };

        constexpr View(Value value) : value_(value) {}
        constexpr operator Value() const { return value_; }

        std::string_view rawValue() const;
        static std::optional<View> fromRawValue(std::string_view rawValue);
        static const std::array<View, 7>& allCases();

        // The JSON form is the raw value; any other text fails to decode.
        nlohmann::json toJson() const;
        static View fromJson(const nlohmann::json& json);

    private:
        Value value_;
    };

    constexpr Website(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The case name ("hackerNews").
    std::string_view rawValue() const;
    static std::optional<Website> fromRawValue(std::string_view rawValue);
    static const std::array<Website, 10>& allCases();

    // The display name ("Hacker News").
    std::string_view name() const;
    // The site's domains: its main domain, then its short-link or former domain where it has one.
    std::span<const std::string_view> domains() const;

    // The first site, in the order of the cases, that `host` (in any letter case) is a known host of.
    static std::optional<Website> matching(std::string_view host);

    // The kind of page at `path` (letter case ignored, empty segments dropped) on `host` (compared
    // exactly) of this site, or nothing when it is none of the kinds.
    std::optional<View> view(std::string_view path, std::string_view host) const;

private:
    bool isKnownHost(std::string_view lowercasedHost) const;

    Value value_;
};

}  // namespace Domain

template <>
struct std::hash<Domain::Website> {
    std::size_t operator()(Domain::Website site) const noexcept {
        return std::hash<int>{}(static_cast<Domain::Website::Value>(site));
    }
};

template <>
struct std::hash<Domain::Website::View> {
    std::size_t operator()(Domain::Website::View view) const noexcept {
        return std::hash<int>{}(static_cast<Domain::Website::View::Value>(view));
    }
};

template <>
struct Platform::Json::EnumText<Domain::Website::Value> {
    using E = Domain::Website::Value;
    static constexpr std::array cases{
        std::pair{E::youtube, std::string_view("youtube")},
        std::pair{E::bilibili, std::string_view("bilibili")},
        std::pair{E::x, std::string_view("x")},
        std::pair{E::reddit, std::string_view("reddit")},
        std::pair{E::zhihu, std::string_view("zhihu")},
        std::pair{E::juejin, std::string_view("juejin")},
        std::pair{E::hackerNews, std::string_view("hackerNews")},
        std::pair{E::github, std::string_view("github")},
        std::pair{E::stackOverflow, std::string_view("stackOverflow")},
        std::pair{E::wikipedia, std::string_view("wikipedia")},
    };
};

template <>
struct Platform::Json::EnumText<Domain::Website::View::Value> {
    using E = Domain::Website::View::Value;
    static constexpr std::array cases{
        std::pair{E::listing, std::string_view("listing")},
        std::pair{E::video, std::string_view("video")},
        std::pair{E::post, std::string_view("post")},
        std::pair{E::article, std::string_view("article")},
        std::pair{E::question, std::string_view("question")},
        std::pair{E::issue, std::string_view("issue")},
        std::pair{E::repository, std::string_view("repository")},
    };
};
