#pragma once

#include "LocalStore/Database/SQLValue.hpp"
#include "Platform/Foundation/Crypto.hpp"
#include "semantic/Records/SemanticItem.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace LocalStore {

class SQLite;

// Stores the item versions of parse runs, each distinct content once.
//
// An item version (`item_versions`) points at its content (`semantic_contents`), found by a
// fingerprint of the content. The stored item is the parsed item without its parent and its source
// nodes (the parse run keeps those); its JSON, sorted keys, is the full payload. When the item has a
// body without NUL, the row keeps the residual payload (the same JSON without the body, format 1)
// and the body in its own column, so the body is stored once. A row found by its fingerprint must
// hold exactly the content being stored: a difference is a StoreError 19, never an overwrite.
//
// Used on the store's connection under the store's exclusion; every write happens inside the
// caller's transaction.
class SemanticStorage {
public:
    // The five texts of a content, each cut before its first NUL; absent when the item has none.
    struct Texts {
        std::optional<std::string> title{};
        std::optional<std::string> body{};
        std::optional<std::string> actor{};
        std::optional<std::string> status{};
        std::optional<std::string> metadataJSON{};
    };

    explicit SemanticStorage(SQLite& db) : db_(&db) {}

    // Stores `item` as the version `version` of the entity `entity` and returns the version's
    // `sequence`. A version id stored before returns its sequence and writes nothing: it stands for
    // one content for good.
    std::int64_t write(const std::string& version, const std::string& entity, const semantic::SemanticItem& item);

    // The item of a version row holding `payload`, `payload_format` and `content_body`: a format-1
    // row gets its body from `content_body` (none unless it is text). The item has no parent and no
    // source nodes. A payload that is missing or not JSON fails with Platform::DecodingError.
    static semantic::SemanticItem item(const SQLRow& row);

    // Adds `semantic_contents.payload_format` when missing; existing rows read as full payloads.
    void upgradePayloadFormat();

    // Moves contents kept inline in `item_versions` by older files into `semantic_contents`, 128
    // rows at a time, and drops the older full-text index with its triggers. StoreError 19 "Missing
    // semantic content after upgrade" when a version is left without content.
    void upgrade();

    // The full payload of `item`: its JSON without parent and source nodes, keys sorted.
    static std::string payload(const semantic::SemanticItem& item);

    // The content fingerprint: SHA-256 over the full payload and the five texts, in this order,
    // each written as a marker byte (1 present, 0 absent), its byte count as an 8-byte little-endian
    // integer (0 when absent) and its bytes.
    static Platform::Sha256Digest fingerprint(Platform::ByteView payload, const Texts& texts);

private:
    // The id of the content row for these payloads and texts, added when missing.
    std::int64_t intern(const Platform::Bytes& payload, const std::optional<Platform::Bytes>& residual,
                        const Texts& texts);

    SQLite* db_;
};

}  // namespace LocalStore
