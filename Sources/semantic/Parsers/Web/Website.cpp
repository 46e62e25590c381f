#include "semantic/Parsers/Web/Website.hpp"

#include <array>
#include <initializer_list>

#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Parsers/Web/WebsiteHosts.hpp"
#include "semantic/Support/BuiltinPattern.hpp"

namespace semantic::Website {

namespace {

namespace H = WebsiteHosts;

struct NameRow {
    std::string_view name;
    std::initializer_list<std::string_view> hosts;
};

// Top to bottom; the first row that lists the host names it.
const std::array<NameRow, 17>& nameRows() {
    static const std::array<NameRow, 17> rows{{
        {"欧乐影院", {H::olevod, H::olevodWww}},
        {"哔哩哔哩", {H::bilibili, H::bilibiliWww}},
        {"爱壹帆", {H::yfsp, H::yfspWww}},
        {"ZIP0", {H::zip0}},
        {"YouTube", {H::youtube, H::youtubeWww, H::youtubeMobile}},
        {"Amazon", {H::amazonJapan, H::amazonJapanWww}},
        {"Apple Developer", {H::appleDeveloper}},
        {"ChatGPT", {H::chatgpt, H::chatgptWww}},
        {"Claude", {H::claude, H::claudeWww}},
        {"Google", {H::google, H::googleWww}},
        {"Gmail", {H::gmail}},
        {"Google Accounts", {H::googleAccounts}},
        {"X", {H::x, H::xWww}},
        {"GitHub", {H::github}},
        {"OpenAI", {H::openai, H::openaiWww}},
        {"OpenAI Help", {H::openaiHelp}},
        {"Yahoo! JAPAN", {H::yahooJapan, H::yahooJapanWww}},
    }};
    return rows;
}

std::optional<std::string> nameOfHost(std::string_view host) {
    for (const NameRow& row : nameRows()) {
        for (std::string_view candidate : row.hosts) {
            if (candidate == host) return std::string(row.name);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> name(std::optional<std::string_view> address) {
    if (!address) return std::nullopt;
    const auto canonical = browserAddress(address);
    if (!canonical) return std::nullopt;
    return nameOfHost(canonical->host);
}

std::optional<std::string> source(std::optional<std::string_view> address) {
    if (!address) return std::nullopt;
    const auto canonical = browserAddress(address);
    if (!canonical) return std::nullopt;
    if (auto known = nameOfHost(canonical->host)) return known;
    std::string_view host = canonical->host;
    if (host.starts_with("www.")) host.remove_prefix(4);
    return std::string(host);
}

std::optional<std::string> windowSource(std::string_view title) {
    static const BuiltinPattern bilibiliWindow(
        "^.+_哔哩哔哩_bilibili(?: - Audio playing)?(?: - High memory usage - [0-9.]+ [MG]B)? - Google Chrome"
        "(?: - .+)?$");
    if (bilibiliWindow.isFound(title)) return std::string("哔哩哔哩");
    return std::nullopt;
}

}  // namespace semantic::Website
