#include "LocalStore/Frames/ParseResult.hpp"

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Json.hpp"
#include "semantic/Storage/StorageKeys.hpp"

namespace LocalStore {

ParseResult ParseResult::of(const semantic::ParserChainResult& result) {
    ParseResult parse;
    switch (result.outcome.outcomeCase()) {
    case semantic::ValidatedParseOutcome::Case::handled:
        parse.status = ParseStatus::handled;
        parse.items = result.outcome.projection()->items();
        break;
    case semantic::ValidatedParseOutcome::Case::empty:
        parse.status = ParseStatus::empty;
        break;
    case semantic::ValidatedParseOutcome::Case::notHandled:
        parse.status = result.failures.empty() ? ParseStatus::notHandled : ParseStatus::failed;
        break;
    }
    if (!result.failures.empty()) {
        std::string text;
        for (const semantic::ParserFailure& failure : result.failures) {
            if (!text.empty()) text += "; ";
            text += failure.parserID + ": " + failure.error.description();
        }
        parse.failure = std::move(text);
    }
    return parse;
}

std::string ParseResult::runID(const semantic::ParseContext& context, const semantic::SemanticTree& tree,
                               const std::optional<semantic::ParserManifest>& manifest) const {
    const std::uint64_t structure = tree.structuralFingerprint();
    Platform::Sha256 hasher;
    if (manifest) {
        const semantic::StorageKey input = semantic::inputFingerprint(*manifest, context.app, structure);
        hasher.update(Platform::ByteView(input.data(), input.size()));
    } else {
        hasher.update(std::to_string(structure));
        hasher.update(Platform::Json::dump(context.app.toJson()));
    }
    nlohmann::json outcome = nlohmann::json::array();
    outcome.push_back(context.utcOffsetMinutes ? std::to_string(*context.utcOffsetMinutes) : std::string("0"));
    outcome.push_back(context.localeHint.value_or(""));
    outcome.push_back(std::string(rawValue(status)));
    outcome.push_back(failure.value_or(""));
    hasher.update(Platform::Json::dump(outcome));
    nlohmann::json list = nlohmann::json::array();
    for (const semantic::SemanticItem& item : items) list.push_back(item.toJson());
    hasher.update(Platform::Json::dump(list));
    return Platform::digestHex(hasher.finish());
}

std::optional<semantic::SemanticItem> ParseResult::activityCandidate() const {
    const semantic::SemanticItem* candidate = nullptr;
    for (const semantic::SemanticItem& item : items) {
        if (item.parentLocalID || item.kind == semantic::SemanticKind::message || item.metadata.contains("view")) {
            continue;
        }
        if (candidate) return std::nullopt;
        candidate = &item;
    }
    if (!candidate) return std::nullopt;
    return *candidate;
}

}  // namespace LocalStore
