#include "semantic/Catalog/BuiltinAppProfile.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "semantic/Catalog/CatalogHosts.hpp"

namespace semantic {

namespace {

namespace Hosts = CatalogHosts;
using enum AppFamily;

std::string pattern(std::string_view opening, std::string_view host, std::string_view path) {
    std::string result(opening);
    result += host;
    result += path;
    return result;
}

constexpr std::string_view https = "^https://";
constexpr std::string_view httpOrHttps = "^https?://";
constexpr std::string_view anySubdomain = "^https?://(?:[a-zA-Z0-9-]+\\.)*";

std::vector<BuiltinAppProfile> makeCatalog() {
    return {
        {"antigravity", "Antigravity", {conversation, task}, {"com.google.antigravity"},
         {"Antigravity", "Antigravity.exe", "antigravity"}, {}},
        {"antigravityide", "Antigravity IDE", {editor, conversation, document}, {"com.google.antigravity-ide"},
         {"Antigravity IDE", "AntigravityIDE.exe", "antigravity-ide"}, {}},
        {"asana", "Asana", {task}, {"com.electron.asana"}, {"Asana", "Asana.exe", "asana"}, {}},
        {"asana_web", "Asana", {task}, {}, {}, {pattern(httpOrHttps, Hosts::asanaWeb, "/")}},
        {"calendar", "Calendar", {calendar}, {"com.apple.iCal"}, {"Calendar"}, {}},
        {"chatgpt", "ChatGPT", {conversation}, {"com.openai.codex"}, {"ChatGPT", "ChatGPT.exe", "chatgpt"}, {}},
        {"chatgptlegacy", "ChatGPT", {conversation}, {"com.openai.chat"}, {"ChatGPT", "ChatGPT.exe", "chatgpt"}, {}},
        {"chatgptweb", "ChatGPT", {conversation}, {}, {}, {pattern(https, Hosts::chatgptWeb, "/")}},
        {"claude", "Claude", {conversation}, {}, {}, {pattern(https, Hosts::claudeWeb, "/")}},
        {"claudemacapp", "Claude", {conversation, document}, {"com.anthropic.claudefordesktop"},
         {"Claude", "Claude.exe", "claude"}, {}},
        {"clickup", "ClickUp", {task, conversation, document}, {"com.clickup.desktop-app"},
         {"ClickUp", "ClickUp.exe", "clickup"}, {}},
        {"clickup_web", "ClickUp", {task, conversation, document}, {}, {},
         {pattern(https, Hosts::clickupWeb, "/")}},
        {"codex", "Codex", {conversation}, {}, {"Codex", "Codex.exe", "codex"}, {}},
        {"cursor", "Cursor", {editor, conversation}, {"com.todesktop.230313mzl4w4u92"},
         {"Cursor", "Cursor.exe", "cursor"}, {}},
        {"discord", "Discord", {conversation}, {"com.hnc.Discord"}, {"Discord", "Discord.exe", "discord"},
         {pattern(https, Hosts::discordWeb, "/")}},
        {"fastmail", "Fastmail", {mail}, {}, {}, {pattern(httpOrHttps, Hosts::fastmailWeb, "/")}},
        {"fantastical", "Fantastical", {calendar}, {"com.flexibits.fantastical2.mac"}, {"Fantastical"}, {}},
        {"gemini_desktop", "Gemini", {conversation}, {"com.google.GeminiMacOS"}, {"Gemini", "Gemini.exe", "gemini"},
         {}},
        {"geminiweb", "Gemini", {conversation}, {}, {}, {pattern(https, Hosts::geminiWeb, "/")}},
        {"ghostty", "Ghostty", {terminal}, {std::string(Hosts::ghosttyAppID)}, {"Ghostty", "ghostty"}, {}},
        {"github", "GitHub", {conversation}, {}, {},
         {pattern(https, Hosts::github, "/[^/?#]+/[^/?#]+/(?:issues|pull)/[0-9]+(?:[?#].*)?$")}},
        {"gitlab", "GitLab", {conversation}, {}, {},
         {pattern(https, Hosts::gitlab, "/(?:[^/?#]+/)+-/(?:issues|work_items)/[0-9]+(?:[?#].*)?$")}},
        {"gmail", "Gmail", {mail}, {}, {}, {pattern(https, Hosts::gmailWeb, "/")}},
        {"hackernews", "Hacker News", {conversation}, {}, {},
         {pattern(https, Hosts::hackerNews, "/item\\?id=[0-9]+(?:[&#].*)?$")}},
        {"hey", "HEY", {mail}, {}, {}, {pattern(httpOrHttps, Hosts::heyWeb, "/")}},
        {"iterm2", "iTerm2", {terminal}, {"com.googlecode.iterm2"}, {"iTerm2", "iTerm"}, {}},
        {"mail", "Mail", {mail}, {"com.apple.mail"}, {"Mail"}, {}},
        {"messages", "Messages", {conversation}, {"com.apple.MobileSMS"}, {"Messages"}, {}},
        {"messenger", "Messenger", {conversation}, {"com.facebook.archon"},
         {"Messenger", "Messenger.exe", "messenger"}, {}},
        {"microsoftoutlook", "Outlook", {mail, document}, {"com.microsoft.Outlook"},
         {"new Outlook", "Microsoft Outlook", "OUTLOOK.EXE", "olk.exe", "outlook"},
         {pattern(httpOrHttps, Hosts::outlookWork, "/"), pattern(httpOrHttps, Hosts::outlookPersonal, "/"),
          pattern(httpOrHttps, Hosts::outlookOffice365, "/"), pattern(httpOrHttps, Hosts::outlookCloud, "/")}},
        {"microsoftteams", "Microsoft Teams", {conversation}, {"com.microsoft.teams2"},
         {"Microsoft Teams", "ms-teams.exe", "teams"}, {pattern(https, Hosts::teamsWeb, "/")}},
        {"microsofttodo", "Microsoft To Do", {task}, {"com.microsoft.to-do-mac"},
         {"Microsoft To Do", "Todo.exe", "todo"}, {pattern(https, Hosts::todoWeb, "/")}},
        {"microsoftword", "Microsoft Word", {document}, {"com.microsoft.Word"},
         {"Microsoft Word", "WINWORD.EXE", "word"}, {}},
        {"microsoftwordweb", "Microsoft Word", {document}, {}, {},
         {pattern(anySubdomain, Hosts::officeWebApps, "/we/wordeditorframe"),
          pattern(anySubdomain, Hosts::oneDrivePersonal, "/[^?#]+/_layouts/15/[Dd]oc\\.aspx"),
          pattern(anySubdomain, Hosts::sharePoint, "/[^?#]+/_layouts/15/[Dd]oc\\.aspx"),
          pattern(httpOrHttps, Hosts::wordCloud, "/"), pattern(anySubdomain, Hosts::office, "/[^?#]+\\.docx")}},
        {"notepad", "Notepad", {document}, {}, {"Notepad.exe", "notepad"}, {}},
        {"notes", "Notes", {document}, {"com.apple.Notes"}, {"Notes"}, {}},
        {"notion", "Notion", {document}, {"notion.id"}, {"Notion", "Notion.exe", "notion"},
         {pattern("^https://(?:www\\.)?", Hosts::notion, "/"), pattern(https, Hosts::notionApp, "/"),
          pattern("^https://[a-zA-Z0-9-]+\\.", Hosts::notionSites, "/")}},
        {"obsidian", "Obsidian", {document}, {"md.obsidian"}, {"Obsidian", "Obsidian.exe", "obsidian"}, {}},
        {"omnifocus", "OmniFocus", {task}, {"com.omnigroup.OmniFocus4"}, {"OmniFocus"}, {}},
        {"pages", "Pages", {document}, {"com.apple.iWork.Pages"}, {"Pages"}, {}},
        {"protonmail", "Proton Mail", {mail}, {"ch.protonmail.desktop"},
         {"Proton Mail", "Proton Mail.exe", "proton-mail"}, {pattern(httpOrHttps, Hosts::protonMailWeb, "/")}},
        {"slack", "Slack", {conversation}, {"com.tinyspeck.slackmacgap"}, {"Slack", "slack.exe", "slack"},
         {pattern(https, Hosts::slackWeb, "/client/")}},
        {"sparkdesktop", "Spark Desktop", {mail},
         {"com.readdle.SparkDesktop", "com.readdle.SparkDesktop-setapp", "com.readdle.SparkDesktop.appstore"},
         {"Spark Desktop", "Spark.exe", "spark"}, {}},
        {"sparkmailclassic", "Spark", {mail}, {"com.readdle.smartemail-Mac"}, {"Spark"}, {}},
        {"superhuman", "Superhuman", {mail}, {"com.superhuman.electron"},
         {"Superhuman", "Superhuman.exe", "superhuman"}, {}},
        // The platform's own terminal, and on Linux the terminal emulators of the desktops, by executable.
        {"terminal", "Terminal", {terminal}, {"com.apple.Terminal"},
         {"Terminal", "xfce4-terminal", "gnome-terminal-server", "kgx", "konsole", "mate-terminal", "lxterminal",
          "qterminal", "tilix", "xterm", "alacritty", "kitty", "foot", "wezterm-gui"},
         {}},
        {"textedit", "TextEdit", {document}, {"com.apple.TextEdit"}, {"TextEdit"}, {}},
        {"thunderbird", "Thunderbird", {mail}, {"org.mozilla.thunderbird"},
         {"Thunderbird", "thunderbird.exe", "thunderbird"}, {}},
        {"todoist", "Todoist", {task}, {"com.todoist.mac.Todoist"}, {"Todoist", "Todoist.exe", "todoist"},
         {pattern("^https://(app|www)\\.", Hosts::todoist, "/"), pattern(https, Hosts::todoist, "/")}},
        {"toggl", "Toggl Track", {task}, {"com.toggl.daneel"}, {"Toggl Track", "TogglTrack.exe", "toggl-track"}, {}},
        {"vscode", "VS Code", {editor}, {"com.microsoft.VSCode"}, {"Visual Studio Code", "Code.exe", "code"},
         {pattern("^https://(?:insiders\\.)?", Hosts::vscodeWeb, "/"), pattern(https, Hosts::githubWebEditor, "/")}},
        {"warp", "Warp", {terminal}, {"dev.warp.Warp-Stable", "dev.warp.Warp-Preview"},
         {"Warp", "Warp.exe", "warp-terminal"}, {}},
        {"whatsapp", "WhatsApp", {conversation}, {"net.whatsapp.WhatsApp"}, {"WhatsApp", "WhatsApp.exe", "whatsapp"},
         {}},
        {"whatsapp_web", "WhatsApp", {conversation}, {}, {}, {pattern(https, Hosts::whatsappWeb, "/")}},
        {"wikipedia", "Wikipedia", {document}, {}, {},
         {pattern("^https://[a-z][a-z0-9-]*\\.", Hosts::wikipedia, "/wiki/[^:%?#]+(?:[?#].*)?$")}},
        {"windowsconsole", "Console", {terminal}, {},
         {"conhost.exe", "powershell.exe", "pwsh.exe", "cmd.exe", "OpenConsole.exe"}, {}},
        {"windowsterminal", "Windows Terminal", {terminal}, {}, {"WindowsTerminal.exe", "wt", "wt.exe"}, {}},
        {"windsurf", "Windsurf", {editor, conversation}, {"com.exafunction.windsurf"},
         {"Windsurf", "Windsurf.exe", "windsurf"}, {}},
        {"xcode", "Xcode", {editor, document}, {"com.apple.dt.Xcode"}, {"Xcode"}, {}},
        {"zed", "Zed", {editor}, {"dev.zed.Zed"}, {"Zed", "zed"}, {}},
    };
}

// The catalog's patterns, compiled once together with the catalog.
struct CompiledPatterns {
    std::unordered_map<std::string, ::Platform::Regex> byText;
};

const CompiledPatterns& catalogPatterns() {
    static const CompiledPatterns compiled = [] {
        CompiledPatterns result;
        for (const auto& entry : builtinAppProfiles())
            for (const auto& text : entry.urlPatterns) result.byText.emplace(text, ::Platform::Regex::compile(text));
        return result;
    }();
    return compiled;
}

bool patternFinds(const std::string& text, const std::string& address) {
    try {
        const auto& compiled = catalogPatterns().byText;
        if (auto found = compiled.find(text); found != compiled.end()) return found->second.isFound(address);
        // A profile built elsewhere: its patterns are compiled for the call; one that does not
        // compile matches nothing.
        auto regex = ::Platform::Regex::tryCompile(text);
        return regex && regex->isFound(address);
    } catch (const ::Platform::RegexError&) {
        return false;  // the engine gave up on this address: no match
    }
}

// The text after the last "/", a trailing "/" ignored. Backslashes are not separators.
std::string_view lastPathComponent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool containsIgnoringCase(const std::vector<std::string>& candidates, std::string_view text) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const std::string& candidate) { return ::Platform::Text::equalIgnoringCase(candidate, text); });
}

}  // namespace

bool BuiltinAppProfile::matches(const AppIdentity& app) const {
    if (app.appID && containsIgnoringCase(appIDs, *app.appID)) return true;
    if (app.executable && containsIgnoringCase(executables, lastPathComponent(*app.executable))) return true;
    if (app.browserURL)
        for (const auto& text : urlPatterns)
            if (patternFinds(text, *app.browserURL)) return true;
    return false;
}

const std::vector<BuiltinAppProfile>& builtinAppProfiles() {
    static const std::vector<BuiltinAppProfile> catalog = makeCatalog();
    return catalog;
}

bool isWebContentProfile(const BuiltinAppProfile& profile) {
    return profile.id == "github" || profile.id == "gitlab" || profile.id == "hackernews" ||
           profile.id == "wikipedia";
}

std::optional<BuiltinAppProfile> profile(AppFamily family, const AppIdentity& app) {
    for (const auto& entry : builtinAppProfiles()) {
        if (isWebContentProfile(entry)) continue;
        if (std::find(entry.families.begin(), entry.families.end(), family) == entry.families.end()) continue;
        if (entry.matches(app)) return entry;
    }
    return std::nullopt;
}

}  // namespace semantic
