#pragma once

// The hosts and browser addresses that the website parsers recognise, as the sites and the browser
// themselves use them. Chosen once and pinned by tests; where the catalog (CatalogHosts) or the
// activity model's site tables name the same site, the host is the same.

#include <array>
#include <string_view>

namespace semantic::WebsiteHosts {

// ---- Sites: the bare host of each; the "www." and other hosts are listed where they are used ----

inline constexpr std::string_view olevod = "olevod.com";  // 欧乐影院
inline constexpr std::string_view olevodWww = "www.olevod.com";
inline constexpr std::string_view bilibili = "bilibili.com";
inline constexpr std::string_view bilibiliWww = "www.bilibili.com";
inline constexpr std::string_view bilibiliSearch = "search.bilibili.com";  // its search result pages
inline constexpr std::string_view yfsp = "yfsp.tv";  // 爱壹帆
inline constexpr std::string_view yfspWww = "www.yfsp.tv";
inline constexpr std::string_view zip0 = "zip0.com";
inline constexpr std::string_view youtube = "youtube.com";
inline constexpr std::string_view youtubeWww = "www.youtube.com";
inline constexpr std::string_view youtubeMobile = "m.youtube.com";
inline constexpr std::string_view amazonJapan = "amazon.co.jp";
inline constexpr std::string_view amazonJapanWww = "www.amazon.co.jp";
inline constexpr std::string_view appleDeveloper = "developer.apple.com";
inline constexpr std::string_view chatgpt = "chatgpt.com";
inline constexpr std::string_view chatgptWww = "www.chatgpt.com";
inline constexpr std::string_view claude = "claude.ai";
inline constexpr std::string_view claudeWww = "www.claude.ai";
inline constexpr std::string_view google = "google.com";
inline constexpr std::string_view googleWww = "www.google.com";
inline constexpr std::string_view gmail = "mail.google.com";
inline constexpr std::string_view googleAccounts = "accounts.google.com";
inline constexpr std::string_view x = "x.com";
inline constexpr std::string_view xWww = "www.x.com";
inline constexpr std::string_view github = "github.com";
inline constexpr std::string_view openai = "openai.com";
inline constexpr std::string_view openaiWww = "www.openai.com";
inline constexpr std::string_view openaiHelp = "help.openai.com";
inline constexpr std::string_view yahooJapan = "yahoo.co.jp";
inline constexpr std::string_view yahooJapanWww = "www.yahoo.co.jp";
inline constexpr std::string_view notionApp = "app.notion.com";  // Notion's application host

// ---- The browser's own pages ----

// Chrome's new-tab page, without and with the trailing "/".
inline constexpr std::array<std::string_view, 2> chromeNewTab{"chrome://newtab", "chrome://newtab/"};
// The blank page.
inline constexpr std::string_view blankPage = "about:blank";

}  // namespace semantic::WebsiteHosts
