#include "Localization/Localized.hpp"

#include "Localization/Localization.hpp"
#include "Localization/TranslationTables.hpp"

#include <optional>
#include <utility>

namespace Localization {

namespace {

// The position n of "%n$@" when `text` holds one at `start` (just past the "%"), with its length.
std::optional<std::pair<std::size_t, std::size_t>> positional(std::string_view text, std::size_t start) {
    std::size_t index = 0;
    std::size_t end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        if (index > 1000) return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(text[end] - '0');
        ++end;
    }
    if (end == start || end + 1 >= text.size() || text[end] != '$' || text[end + 1] != '@') return std::nullopt;
    return std::pair{index, end + 2 - start};
}

std::string localizedFormat(std::string_view text, std::span<const std::string_view> arguments) {
    std::string result;
    std::size_t size = text.size();
    for (std::string_view argument : arguments) size += argument.size();
    result.reserve(size);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t percent = text.find('%', i);
        if (percent == std::string_view::npos) {
            result.append(text.substr(i));
            break;
        }
        result.append(text.substr(i, percent - i));
        std::size_t after = percent + 1;
        if (after < text.size() && text[after] == '%') {
            result.push_back('%');
            i = after + 1;
        } else if (after < text.size() && text[after] == '@') {
            if (next < arguments.size()) result.append(arguments[next]);
            else result.append("%@");
            ++next;
            i = after + 1;
        } else if (auto placeholder = positional(text, after)) {
            auto [index, length] = *placeholder;
            if (index >= 1 && index <= arguments.size()) result.append(arguments[index - 1]);
            else result.append(text.substr(percent, 1 + length));
            i = after + length;
        } else {
            result.push_back('%');
            i = after;
        }
    }
    return result;
}

thread_local LookupRecord* currentRecord = nullptr;

}  // namespace

LookupRecord::LookupRecord() : outer_(currentRecord) { currentRecord = this; }

LookupRecord::~LookupRecord() { currentRecord = outer_; }

std::string text(std::string_view key, std::optional<Language> language) {
    if (currentRecord) currentRecord->keys_.emplace_back(key);
    return Translations::compiled().text(key, language ? *language : Localization::language());
}

std::unordered_set<std::string_view> keys(Language language) { return Translations::compiled().keys(language); }

std::string localized(std::string_view key) { return text(key); }

std::string localized(std::string_view key, std::span<const std::string_view> arguments) {
    std::string template_ = text(key);
    if (arguments.empty()) return template_;
    return localizedFormat(template_, arguments);
}

}  // namespace Localization
