#include "Platform/Desktop/DesktopEntry.hpp"

#include "Platform/Foundation/Text.hpp"

#include <stdexcept>

namespace Platform::DesktopEntry {

namespace {

// The text for an error message: line breaks and NUL shown as "\n", "\r" and "\0", bad bytes as
// U+FFFD.
std::string shown(std::string_view text) {
    std::string result;
    for (char c : Text::repairUtf8(text)) {
        if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else if (c == '\0') {
            result += "\\0";
        } else {
            result += c;
        }
    }
    return result;
}

void checkRepresentable(std::string_view text) {
    if (text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
        throw DesktopEntryError(DesktopEntryErrorCode::unrepresentableText,
                                "\"" + shown(text) +
                                    "\" holds a line break or a NUL byte, which a desktop entry cannot carry");
    }
    if (!Text::isValidUtf8(text)) {
        throw DesktopEntryError(DesktopEntryErrorCode::unrepresentableText,
                                "\"" + shown(text) + "\" is not UTF-8 text, which a desktop entry cannot carry");
    }
}

// The value's own escapes undone; none for an unknown escape or a trailing backslash.
std::optional<std::string> unescapeValue(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            result += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case 's': result += ' '; break;
            case 'n': result += '\n'; break;
            case 't': result += '\t'; break;
            case 'r': result += '\r'; break;
            case '\\': result += '\\'; break;
            default: return std::nullopt;
        }
    }
    return result;
}

bool isFieldCode(std::string_view word) {
    static constexpr std::string_view codes = "fFuUdDnNickvm";
    return word.size() == 2 && word[0] == '%' && codes.find(word[1]) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string escapeValue(std::string_view text) {
    checkRepresentable(text);
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '\\') {
            result += "\\\\";
        } else if (c == '\t') {
            result += "\\t";
        } else {
            result += c;
        }
    }
    return result;
}

std::string quoteArgument(std::string_view argument) {
    checkRepresentable(argument);
    std::string result = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            result += '\\';
            result += c;
        } else if (c == '%') {
            result += "%%";
        } else {
            result += c;
        }
    }
    result += '"';
    return result;
}

std::string execValue(std::span<const std::string> arguments) {
    if (arguments.empty()) throw std::invalid_argument("An Exec line needs a program");
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += quoteArgument(argument);
    }
    return escapeValue(line);
}

std::optional<std::vector<std::string>> splitExec(std::string_view value) {
    const std::optional<std::string> line = unescapeValue(value);
    if (!line) return std::nullopt;

    // Words as written (quotes kept) first, so that field codes are seen whole; then each word
    // with its quotes and quoting escapes removed.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line->size(); ++i) {
        const char c = (*line)[i];
        if (quoted) {
            word += c;
            if (c == '\\' && i + 1 < line->size()) {
                word += (*line)[++i];
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
            if (c == '"') quoted = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words.push_back(std::move(word));

    std::vector<std::string> arguments;
    for (const std::string& written : words) {
        if (isFieldCode(written)) continue;
        std::string argument;
        bool inQuotes = false;
        for (std::size_t i = 0; i < written.size(); ++i) {
            const char c = written[i];
            if (c == '%' && i + 1 < written.size() && written[i + 1] == '%') {
                argument += '%';
                ++i;
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (inQuotes && c == '\\' && i + 1 < written.size()) {
                const char next = written[i + 1];
                if (next == '"' || next == '`' || next == '$' || next == '\\') {
                    argument += next;
                    ++i;
                } else {
                    argument += c;
                }
            } else {
                argument += c;
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string application(std::string_view name, std::span<const std::string> arguments) {
    std::string text = "[";
    text += mainGroupName;
    text += "]\nType=Application\nName=";
    text += escapeValue(name);
    text += "\nExec=";
    text += execValue(arguments);
    text += '\n';
    return text;
}

std::map<std::string, std::string, std::less<>> mainGroup(std::string_view text) {
    std::map<std::string, std::string, std::less<>> keys;
    bool inMain = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (inMain) break;
            inMain = line.size() >= 2 && line.back() == ']' && line.substr(1, line.size() - 2) == mainGroupName;
            continue;
        }
        if (!inMain) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        // The first occurrence of a key counts.
        keys.emplace(std::string(key), std::string(trimmed(line.substr(equals + 1))));
    }
    return keys;
}

}  // namespace Platform::DesktopEntry
