#include "Domain/Focus/FocusEvidence.hpp"

#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Domain::FocusEvidence {

namespace {

constexpr char separator = '\x1f';

bool isPrompt(std::string_view appID) {
    return std::find(prompts.begin(), prompts.end(), appID) != prompts.end();
}

// Splits at the separator with at most two splits, keeping empty parts.
std::vector<std::string_view> splitTaskID(std::string_view taskID) {
    std::vector<std::string_view> parts;
    while (parts.size() < 2) {
        auto position = taskID.find(separator);
        if (position == std::string_view::npos) break;
        parts.push_back(taskID.substr(0, position));
        taskID.remove_prefix(position + 1);
    }
    parts.push_back(taskID);
    return parts;
}

// Removes every occurrence of `needle`; an empty needle removes nothing.
void removeAll(std::string& text, std::string_view needle) {
    if (needle.empty()) return;
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (auto position = text.find(needle); position != std::string::npos; position = text.find(needle, from)) {
        result.append(text, from, position - from);
        from = position + needle.size();
    }
    result.append(text, from, std::string::npos);
    text = std::move(result);
}

}  // namespace

bool prompt(const std::optional<std::string>& appID) {
    return appID.has_value() && isPrompt(*appID);
}

bool absent(const FocusInput::Context& context) {
    if (!context.taskID) return false;
    auto parts = splitTaskID(*context.taskID);
    if (parts.size() != 3) return false;
    if (isPrompt(parts[0])) return true;
    if (parts[1] != "app") return false;
    std::string rest = context.excerpt;
    removeAll(rest, context.title);
    removeAll(rest, "[truncated]");
    return Platform::Text::trim(rest).empty();
}

}  // namespace Domain::FocusEvidence
