#pragma once

// The hosts of outside sites and the application identifiers that the catalog and the built-in
// parser manifests name only by their role. Chosen once, as the real applications and sites use
// them, and pinned by tests: changing one changes which pages and applications are recognised.
//
// Hosts are written as they stand in a regular expression, every "." as "\.".

#include <string>
#include <string_view>

namespace semantic::CatalogHosts {

// A host as a web address holds it: the pattern's escapes taken out ("chatgpt\.com" -> "chatgpt.com").
inline std::string plain(std::string_view host) {
    std::string text;
    for (char c : host)
        if (c != '\\') text += c;
    return text;
}

inline constexpr std::string_view asanaWeb = R"(app\.asana\.com)";
inline constexpr std::string_view chatgptWeb = R"(chatgpt\.com)";
inline constexpr std::string_view claudeWeb = R"(claude\.ai)";
inline constexpr std::string_view clickupWeb = R"(app\.clickup\.com)";
inline constexpr std::string_view discordWeb = R"(discord\.com)";
inline constexpr std::string_view fastmailWeb = R"(app\.fastmail\.com)";
inline constexpr std::string_view geminiWeb = R"(gemini\.google\.com)";
inline constexpr std::string_view github = R"(github\.com)";
inline constexpr std::string_view gitlab = R"(gitlab\.com)";
inline constexpr std::string_view gmailWeb = R"(mail\.google\.com)";
inline constexpr std::string_view hackerNews = R"(news\.ycombinator\.com)";
inline constexpr std::string_view heyWeb = R"(app\.hey\.com)";
inline constexpr std::string_view outlookWork = R"(outlook\.office\.com)";
inline constexpr std::string_view outlookPersonal = R"(outlook\.live\.com)";
inline constexpr std::string_view outlookOffice365 = R"(outlook\.office365\.com)";
inline constexpr std::string_view outlookCloud = R"(outlook\.cloud\.microsoft)";
inline constexpr std::string_view teamsWeb = R"(teams\.microsoft\.com)";
inline constexpr std::string_view todoWeb = R"(to-do\.office\.com)";
inline constexpr std::string_view officeWebApps = R"(officeapps\.live\.com)";
inline constexpr std::string_view oneDrivePersonal = R"(onedrive\.live\.com)";
inline constexpr std::string_view sharePoint = R"(sharepoint\.com)";
inline constexpr std::string_view wordCloud = R"(word\.cloud\.microsoft)";
inline constexpr std::string_view office = R"(office\.com)";
inline constexpr std::string_view notion = R"(notion\.so)";
inline constexpr std::string_view notionApp = R"(app\.notion\.com)";
inline constexpr std::string_view notionSites = R"(notion\.site)";
inline constexpr std::string_view protonMailWeb = R"(mail\.proton\.me)";
inline constexpr std::string_view slackWeb = R"(app\.slack\.com)";
inline constexpr std::string_view todoist = R"(todoist\.com)";
inline constexpr std::string_view vscodeWeb = R"(vscode\.dev)";
inline constexpr std::string_view githubWebEditor = R"(github\.dev)";
inline constexpr std::string_view whatsappWeb = R"(web\.whatsapp\.com)";
inline constexpr std::string_view wikipedia = R"(wikipedia\.org)";

// Ghostty's macOS bundle identifier.
inline constexpr std::string_view ghosttyAppID = "com.mitchellh.ghostty";

}  // namespace semantic::CatalogHosts
