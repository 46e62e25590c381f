#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Foundation/Crypto.hpp"
#include "semantic/Parsing/ParserManifest.hpp"
#include "semantic/Parsing/ValidatedProjection.hpp"
#include "semantic/Records/AppIdentity.hpp"
#include "semantic/Records/SemanticItem.hpp"

namespace semantic {

using StorageKey = std::array<std::uint8_t, 32>;

// The storage identity of one item: the thing it describes (`entity`) and its visible content
// (`version`). Every byte of these layouts is part of the stored format.
struct SemanticItemStorageKeys {
    StorageKey entity{};
    StorageKey version{};
    bool crossRunReusable = true;  // false exactly for ephemeral items

    bool operator==(const SemanticItemStorageKeys&) const = default;
};

struct SemanticProjectionStorageKeys {
    StorageKey parseRun{};
    std::vector<SemanticItemStorageKeys> items;  // one per projection item, same order

    bool operator==(const SemanticProjectionStorageKeys&) const = default;
};

// The fingerprint of one parser version reading one input: SHA-256 (no tag) over the parser's id and
// versions, the application's platform and identity fields (not its display name) and the content
// hash.
StorageKey inputFingerprint(const ParserManifest& manifest, const AppIdentity& app, std::uint64_t contentHash);

// The entity and version keys of one item. `parseRunFingerprint` enters only the entity key of an
// ephemeral item, as a length-prefixed byte block of whatever bytes the caller passes: the local
// store passes the UTF-8 text of its parse run id (64 hexadecimal digits), which identifies more than
// `inputFingerprint` does.
SemanticItemStorageKeys semanticItemStorageKeys(const ParserManifest& manifest, const AppIdentity& app,
                                                ::Platform::ByteView parseRunFingerprint, const SemanticItem& item);

// `parseRun` = inputFingerprint(...), and the keys of every item in order, with the 32 bytes of
// `parseRun` as the parse-run fingerprint. These are not the keys the local store writes for
// ephemeral items: it binds them to its own run id text instead.
SemanticProjectionStorageKeys semanticProjectionStorageKeys(const ParserManifest& manifest, const AppIdentity& app,
                                                            std::uint64_t inputContentHash,
                                                            const ValidatedProjection& projection);

}  // namespace semantic
