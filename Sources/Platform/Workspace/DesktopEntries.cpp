#include "Platform/Workspace/DesktopEntries.hpp"

#include "Platform/Foundation/LinuxApplicationIds.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

namespace Platform {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return result;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // A read that fails after the open (a process that ends while its /proc files are read gives
    // "No such process") is thrown by the stream buffer, whatever the stream's exception mask.
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::filesystem::path> defaultDataDirs() {
    std::vector<std::filesystem::path> dirs;
    std::string home = environment("XDG_DATA_HOME");
    if (home.empty() && !environment("HOME").empty()) home = environment("HOME") + "/.local/share";
    if (!home.empty()) dirs.emplace_back(home);
    std::string system = environment("XDG_DATA_DIRS");
    if (system.empty()) system = "/usr/local/share:/usr/share";
    std::stringstream list(system);
    for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty()) dirs.emplace_back(dir);
    return dirs;
}

std::string defaultLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (std::string value = environment(name); !value.empty()) return value;
    return "";
}

// "de_DE.UTF-8@euro" -> {"de_DE@euro", "de_DE", "de@euro", "de"}, the keys a Name[...] may use.
std::vector<std::string> localeKeys(std::string locale) {
    std::string modifier;
    if (auto at = locale.find('@'); at != std::string::npos) {
        modifier = locale.substr(at);
        locale.erase(at);
    }
    if (auto dot = locale.find('.'); dot != std::string::npos) locale.erase(dot);
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::vector<std::string> keys;
    const std::string language = locale.substr(0, locale.find('_'));
    if (!modifier.empty()) keys.push_back(locale + modifier);
    keys.push_back(locale);
    if (language != locale) {
        if (!modifier.empty()) keys.push_back(language + modifier);
        keys.push_back(language);
    }
    return keys;
}

struct ExecProgram {
    std::string program;
    bool plain = false;  // no arguments after the program but field codes ("%U")
};

// The file name of the program an Exec line runs: its first word, unquoted, past an "env A=B".
ExecProgram programOf(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : exec) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    std::size_t i = 0;
    if (i < words.size() && std::filesystem::path(words[i]).filename() == "env") {
        ++i;
        while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
    }
    if (i >= words.size()) return {};
    ExecProgram result{.program = std::filesystem::path(words[i]).filename().string(), .plain = true};
    for (std::size_t j = i + 1; j < words.size(); ++j)
        if (words[j].size() != 2 || words[j][0] != '%') result.plain = false;
    return result;
}

// systemd's escaping of unit names: "\x2d" for "-".
std::string unescapeUnit(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const std::string hex(text.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                result += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

}  // namespace

DesktopEntries::DesktopEntries(Parameters parameters) : parameters_(std::move(parameters)) {
    if (parameters_.dataDirs.empty()) parameters_.dataDirs = defaultDataDirs();
    if (parameters_.locale.empty()) parameters_.locale = defaultLocale();
}

DesktopEntries::DesktopEntries() : DesktopEntries(Parameters{}) {}

const std::vector<DesktopEntries::Entry>& DesktopEntries::entries() const {
    std::call_once(loaded_, [this] {
        const std::vector<std::string> keys = localeKeys(parameters_.locale);
        std::map<std::string, bool> seen;  // an id found in an earlier dir hides later ones
        for (const auto& dir : parameters_.dataDirs) {
            const std::filesystem::path applications = dir / "applications";
            std::error_code error;
            std::filesystem::recursive_directory_iterator it(applications, error), end;
            for (; !error && it != end; it.increment(error)) {
                const auto& path = it->path();
                if (path.extension() != ".desktop" || !it->is_regular_file(error)) continue;
                // The id of "applications/kde/foo.desktop" is "kde-foo".
                std::string id = std::filesystem::relative(path, applications, error).replace_extension().string();
                std::replace(id.begin(), id.end(), '/', '-');
                if (seen[id]) continue;
                seen[id] = true;
                auto text = readFile(path);
                if (!text) continue;
                Entry entry;
                entry.id = id;
                std::map<std::string, std::string> localized;
                bool inMain = false;
                std::stringstream lines(*text);
                for (std::string line; std::getline(lines, line);) {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    if (line.starts_with("[")) {
                        inMain = line == "[Desktop Entry]";
                        continue;
                    }
                    if (!inMain) continue;
                    const auto equals = line.find('=');
                    if (equals == std::string::npos) continue;
                    std::string key = line.substr(0, equals);
                    while (!key.empty() && key.back() == ' ') key.pop_back();
                    std::string value = line.substr(equals + 1);
                    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
                    if (key == "Name") entry.name = entry.untranslatedName = value;
                    else if (key == "StartupWMClass") entry.wmClass = value;
                    else if (key == "Exec") {
                        const ExecProgram program = programOf(value);
                        entry.program = program.program;
                        entry.plainExec = program.plain;
                    }
                    else if (key.starts_with("Name[") && key.back() == ']') localized[key.substr(5, key.size() - 6)] = value;
                }
                for (const auto& key : keys) {
                    if (auto found = localized.find(key); found != localized.end()) {
                        entry.name = found->second;
                        break;
                    }
                }
                entries_.push_back(std::move(entry));
            }
        }
    });
    return entries_;
}

const DesktopEntries::Entry* DesktopEntries::entry(std::string_view id) const {
    for (const auto& entry : entries())
        if (entry.id == id) return &entry;
    return nullptr;
}

std::optional<std::string> DesktopEntries::idFromControlGroup(std::string_view text) const {
    // The unit is the last component of the path: "app-<launcher>-<id>-<n>.scope" or
    // "app-<launcher>-<id>@<n>.service" or "app-<id>.service"; the launcher part is optional.
    std::string_view line = text.substr(0, text.find('\n'));
    const auto slash = line.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view unit = line.substr(slash + 1);
    if (!unit.starts_with("app-")) return std::nullopt;
    unit.remove_prefix(4);
    if (unit.ends_with(".scope")) {
        unit.remove_suffix(6);
        const auto dash = unit.rfind('-');
        if (dash == std::string_view::npos) return std::nullopt;
        unit = unit.substr(0, dash);
    } else if (unit.ends_with(".service")) {
        unit.remove_suffix(8);
        if (auto at = unit.find('@'); at != std::string_view::npos) unit = unit.substr(0, at);
    } else {
        return std::nullopt;
    }
    if (unit.empty()) return std::nullopt;
    const std::string whole = unescapeUnit(unit);
    const auto dash = unit.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string afterLauncher = unescapeUnit(unit.substr(dash + 1));
    // Either could be meant: "app-gnome-org.gnome.Terminal-4.scope" or "app-org.gnome.Terminal-4.scope"
    // with an id holding a dash. An installed entry decides; else a launcher is assumed.
    if (entry(whole)) return whole;
    if (afterLauncher.empty()) return whole;
    return afterLauncher;
}

const DesktopEntries::Entry* DesktopEntries::fromWindows(const std::vector<WindowClass>& windows) const {
    for (const auto& window : windows)
        if (!window.applicationId.empty())
            if (const Entry* found = entry(window.applicationId)) return found;
    for (const auto& window : windows) {
        for (const std::string* wmClass : {&window.instance, &window.className}) {
            if (wmClass->empty()) continue;
            for (const auto& candidate : entries())
                if (!candidate.wmClass.empty() && candidate.wmClass == *wmClass) return &candidate;
        }
    }
    // Without a StartupWMClass, an entry named after the class ("Gedit" -> "gedit.desktop").
    for (const auto& window : windows) {
        for (const std::string* wmClass : {&window.className, &window.instance}) {
            if (wmClass->empty()) continue;
            const std::string wanted = lower(*wmClass);
            for (const auto& candidate : entries())
                if (lower(candidate.id) == wanted) return &candidate;
        }
    }
    return nullptr;
}

const DesktopEntries::Entry* DesktopEntries::byName(const std::optional<std::string>& name) const {
    if (!name || name->empty()) return nullptr;
    const std::string wanted = lower(*name);
    const Entry* found = nullptr;
    for (const auto& candidate : entries()) {
        if (lower(candidate.name) != wanted && lower(candidate.untranslatedName) != wanted) continue;
        if (found) return nullptr;  // two entries of that name: neither
        found = &candidate;
    }
    return found;
}

std::optional<std::string> DesktopEntries::fromProcess(const std::filesystem::path& proc) const {
    std::optional<std::string> id;
    if (auto cgroup = readFile(proc / "cgroup")) {
        std::stringstream lines(*cgroup);
        for (std::string line; !id && std::getline(lines, line);) id = idFromControlGroup(line);
    }
    if (id) return id;
    if (auto environ = readFile(proc / "environ")) {
        constexpr std::string_view key = "GIO_LAUNCHED_DESKTOP_FILE=";
        std::size_t start = 0;
        while (start < environ->size()) {
            std::size_t end = environ->find('\0', start);
            if (end == std::string::npos) end = environ->size();
            std::string_view variable(environ->data() + start, end - start);
            if (variable.starts_with(key)) {
                std::filesystem::path file(std::string(variable.substr(key.size())));
                if (file.extension() == ".desktop" && !file.stem().empty()) return file.stem().string();
                break;
            }
            start = end + 1;
        }
    }
    return std::nullopt;
}

const DesktopEntries::Entry* DesktopEntries::byProgram(const std::vector<std::string>& names) const {
    const auto named = [&](const std::string& value) {
        const std::string text = lower(value);
        return !text.empty() && std::find(names.begin(), names.end(), text) != names.end();
    };
    for (const auto& candidate : entries())
        if (named(candidate.wmClass)) return &candidate;
    // The one entry that runs the program plainly; several (or none but with arguments) name none.
    const Entry* found = nullptr;
    for (const auto& candidate : entries()) {
        if (!candidate.plainExec || !named(candidate.program)) continue;
        if (found) return nullptr;
        found = &candidate;
    }
    return found;
}

DesktopEntries::Identity DesktopEntries::identify(std::int32_t pid, const std::optional<std::string>& name,
                                                  const std::vector<WindowClass>& windows) const {
    const std::filesystem::path proc = parameters_.procRoot / std::to_string(pid);
    Identity identity;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink(proc / "exe", error);
    if (!error && !exe.empty()) identity.executable = exe.filename().string();

    std::optional<std::string> id;
    const Entry* found = fromWindows(windows);
    if (!found) found = byName(name);
    if (!found) {
        id = fromProcess(proc);
        if (id) found = entry(*id);
    }
    if (!id && !found) {
        std::vector<std::string> names;
        if (identity.executable) names.push_back(lower(*identity.executable));
        if (name && !name->empty()) names.push_back(lower(*name));
        found = byProgram(names);
    }
    if (found && !id) id = found->id;
    if (id) {
        if (auto mapped = LinuxApplicationIds::identifierFor(*id)) id = std::string(*mapped);
        identity.id = id;
    } else if (identity.executable) {
        identity.id = identity.executable;
    }
    if (found && !found->name.empty()) identity.name = found->name;
    else if (name && !name->empty()) identity.name = name;
    return identity;
}

}  // namespace Platform
