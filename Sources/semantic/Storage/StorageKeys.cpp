#include "semantic/Storage/StorageKeys.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "Platform/Foundation/Text.hpp"

namespace semantic {

namespace {

constexpr std::string_view entityTag = "quillframe-semantic-entity-v1";
constexpr std::string_view versionTag = "quillframe-semantic-version-v1";

}  // namespace

StorageKey inputFingerprint(const ParserManifest& manifest, const AppIdentity& app, std::uint64_t contentHash) {
    ::Platform::ByteBuilder out;
    out.appendField(manifest.id);
    out.appendField(manifest.parserVersion);
    out.appendU16(manifest.schemaVersion);
    out.appendU8(static_cast<std::uint8_t>(app.platform));
    out.appendOptionalField(app.appID);
    out.appendOptionalField(app.executable);
    out.appendOptionalField(app.version);
    out.appendOptionalField(app.browserURL);
    out.appendU64(contentHash);
    return out.sha256();
}

SemanticItemStorageKeys semanticItemStorageKeys(const ParserManifest& manifest, const AppIdentity& app,
                                                ::Platform::ByteView parseRunFingerprint, const SemanticItem& item) {
    const bool ephemeral = item.identityQuality == IdentityQuality::ephemeral;

    ::Platform::ByteBuilder entity;
    entity.appendField(entityTag);
    entity.appendField(manifest.id);
    entity.appendField(manifest.parserVersion);
    entity.appendU16(manifest.schemaVersion);
    entity.appendU8(static_cast<std::uint8_t>(app.platform));
    entity.appendOptionalField(app.appID);
    entity.appendOptionalField(app.executable);
    entity.appendOptionalField(app.browserURL);
    entity.appendU8(static_cast<std::uint8_t>(item.kind));
    entity.appendU8(static_cast<std::uint8_t>(item.identityQuality));
    entity.appendField(item.itemKey);
    if (ephemeral) entity.appendField(parseRunFingerprint);
    StorageKey entityKey = entity.sha256();

    ::Platform::ByteBuilder version;
    version.appendField(versionTag);
    version.appendField(entityKey);
    version.appendOptionalField(item.title);
    version.appendOptionalField(item.body);
    version.appendOptionalField(item.actor);
    version.appendOptionalField(item.occurredAt);
    version.appendOptionalField(item.timestampPrecision);
    version.appendOptionalField(item.status);
    version.appendU64(item.metadata.size());
    // Keys in ascending order of their canonical (NFC) scalar values; canonically equal keys keep
    // their byte order so the layout never depends on insertion order.
    std::vector<const std::pair<const std::string, std::string>*> entries;
    entries.reserve(item.metadata.size());
    for (const auto& entry : item.metadata) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        return ::Platform::Text::canonicalCompare(a->first, b->first) < 0;
    });
    for (const auto* entry : entries) {
        version.appendField(entry->first);
        version.appendField(entry->second);
    }

    return SemanticItemStorageKeys{.entity = entityKey, .version = version.sha256(), .crossRunReusable = !ephemeral};
}

SemanticProjectionStorageKeys semanticProjectionStorageKeys(const ParserManifest& manifest, const AppIdentity& app,
                                                            std::uint64_t inputContentHash,
                                                            const ValidatedProjection& projection) {
    SemanticProjectionStorageKeys keys;
    keys.parseRun = inputFingerprint(manifest, app, inputContentHash);
    keys.items.reserve(projection.items().size());
    for (const SemanticItem& item : projection.items()) {
        keys.items.push_back(semanticItemStorageKeys(manifest, app, keys.parseRun, item));
    }
    return keys;
}

}  // namespace semantic
