#include "semantic/Records/SemanticItem.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

nlohmann::json SemanticItem::toJson() const {
    namespace Json = ::Platform::Json;
    nlohmann::json object = Json::object();
    Json::set(object, "kind", kind);
    Json::setOptional(object, "title", title);
    Json::setOptional(object, "body", body);
    Json::setOptional(object, "actor", actor);
    Json::setOptional(object, "status", status);
    nlohmann::json entries = Json::object();
    for (const auto& [key, entry] : metadata) entries[key] = entry;
    object["metadata"] = std::move(entries);
    Json::set(object, "local_id", localID);
    Json::setOptional(object, "parent_local_id", parentLocalID);
    Json::set(object, "item_key", itemKey);
    Json::set(object, "identity_quality", identityQuality);
    Json::setOptional(object, "occurred_at", occurredAt);
    Json::setOptional(object, "timestamp_precision", timestampPrecision);
    Json::set(object, "source_nodes", sourceNodes);
    return object;
}

SemanticItem SemanticItem::fromJson(const nlohmann::json& value) {
    namespace Json = ::Platform::Json;
    SemanticItem item;
    item.kind = Json::required<SemanticKind>(value, "kind");
    item.title = Json::optional<std::string>(value, "title");
    item.body = Json::optional<std::string>(value, "body");
    item.actor = Json::optional<std::string>(value, "actor");
    item.status = Json::optional<std::string>(value, "status");
    nlohmann::json entries = Json::required<nlohmann::json>(value, "metadata");
    if (!entries.is_object()) {
        throw ::Platform::DecodingError(::Platform::DecodingError::Kind::typeMismatch,
                                        ::Platform::CodingPath("metadata"), "Expected an object");
    }
    for (const auto& [key, entry] : entries.items()) {
        item.metadata.emplace(key, Json::required<std::string>(entries, key));
    }
    item.localID = Json::required<std::string>(value, "local_id");
    item.parentLocalID = Json::optional<std::string>(value, "parent_local_id");
    item.itemKey = Json::required<std::string>(value, "item_key");
    item.identityQuality = Json::required<IdentityQuality>(value, "identity_quality");
    item.occurredAt = Json::optional<std::string>(value, "occurred_at");
    item.timestampPrecision = Json::optional<std::string>(value, "timestamp_precision");
    item.sourceNodes = Json::required<std::vector<NodeId>>(value, "source_nodes");
    return item;
}

}  // namespace semantic
