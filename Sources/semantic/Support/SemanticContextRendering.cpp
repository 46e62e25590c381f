#include "semantic/Support/SemanticContextRendering.hpp"

#include <array>
#include <set>
#include <string_view>
#include <unordered_map>

#include "Platform/Foundation/Text.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;

constexpr std::array<std::string_view, 8> hiddenMetadataKeys{
    "app", "family", "surface", "actor_evidence", "message_id", "message_identity_quality", "time_parse_status",
    "time_zone"};

constexpr int maxLevel = 4;

bool isHidden(std::string_view key) {
    for (auto hidden : hiddenMetadataKeys)
        if (key == hidden) return true;
    return false;
}

int nestingLevel(const SemanticItem& item, const std::unordered_map<std::string_view, const SemanticItem*>& byID) {
    int level = 0;
    std::set<std::string_view> visited{item.localID};
    const std::optional<std::string>* parent = &item.parentLocalID;
    while (*parent && level < maxLevel) {
        auto found = byID.find(**parent);
        if (found == byID.end() || !visited.insert(**parent).second) break;
        ++level;
        parent = &found->second->parentLocalID;
    }
    return level;
}

void appendField(std::string& line, std::string_view label, const std::optional<std::string>& value) {
    if (!value) return;
    const std::string collapsed = Text::collapseWhiteSpace(*value);
    if (collapsed.empty()) return;
    line += " | ";
    line += label;
    line += '=';
    line += collapsed;
}

void appendBody(std::string& out, const std::string& indent, const std::optional<std::string>& body) {
    const std::string_view text = body ? Text::trim(*body) : std::string_view();
    if (text.empty()) {
        out += '\n';
        return;
    }
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        out += " | body=";
        out += Text::collapseWhiteSpace(text);
        out += '\n';
        return;
    }
    out += " | body:\n";
    for (auto piece : Text::split(text, Text::CharacterClass::newlines)) {
        if (Text::trim(piece, Text::CharacterClass::whitespaces).empty()) continue;
        out += indent;
        out += "  ";
        out += Text::trimEnd(piece, Text::CharacterClass::whitespaces);
        out += '\n';
    }
}

}  // namespace

std::string renderSemanticItemsContext(const AppIdentity& app, std::int64_t frameID,
                                       const std::vector<SemanticItem>& items) {
    return renderSemanticItemsContextWithActorNames(app, frameID, items, {});
}

std::string renderSemanticItemsContextWithActorNames(const AppIdentity& app, std::int64_t frameID,
                                                     const std::vector<SemanticItem>& items,
                                                     const std::map<std::string, std::string>& actorNames) {
    std::unordered_map<std::string_view, const SemanticItem*> byID;
    for (const auto& item : items) byID[item.localID] = &item;  // a later item replaces an earlier one

    std::string out = Text::collapseWhiteSpace(app.displayName);
    out += " | frame=";
    out += std::to_string(frameID);
    out += '\n';

    for (const auto& item : items) {
        const std::string indent(static_cast<std::size_t>(nestingLevel(item, byID)) * 2, ' ');
        out += indent;
        out += rawValue(item.kind);

        std::optional<std::string> actor = item.actor;
        if (auto named = actorNames.find(item.localID); named != actorNames.end()) actor = named->second;
        if (actor && Text::trim(*actor) == "[user]") actor = "user";

        appendField(out, "title", item.title);
        appendField(out, "actor", actor);
        appendField(out, "time", item.occurredAt);
        appendField(out, "status", item.status);

        for (const auto& [key, value] : item.metadata) {
            if (isHidden(key)) continue;
            if (key == "raw_time_label" && item.occurredAt) continue;
            const std::string collapsedKey = Text::collapseWhiteSpace(key);
            const std::string collapsedValue = Text::collapseWhiteSpace(value);
            if (collapsedKey.empty() || collapsedValue.empty()) continue;
            out += " | ";
            out += key == "raw_time_label" ? std::string("time_label") : collapsedKey;
            out += '=';
            out += collapsedValue;
        }
        appendBody(out, indent, item.body);
    }
    return out;
}

}  // namespace semantic
