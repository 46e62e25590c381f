#include "LocalStore/Support/ObservationTexts.hpp"

#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Support/StoredText.hpp"
#include "Platform/Foundation/Crypto.hpp"

namespace LocalStore {

namespace {

constexpr std::int64_t upgradeBatch = 512;

}  // namespace

std::optional<std::int64_t> ObservationTexts::intern(std::string_view text) {
    const std::string_view cut = StoredText::cutAtNul(text);
    if (cut.empty()) return std::nullopt;
    if (last_ && last_->bytes == cut) return last_->id;

    const Platform::Sha256Digest digest = Platform::Sha256::digest(cut);
    const SQLValue key = SQLValue::blob(Platform::Bytes(digest.begin(), digest.end()));
    const auto rows = db_->rows("SELECT id,text FROM observation_texts WHERE fingerprint=?", {key});
    std::int64_t id = 0;
    if (!rows.empty()) {
        if (rows.front().string("text") != cut) {
            throw StoreError::detected(19, "Observation text fingerprint collision");
        }
        id = rows.front().integer("id");
    } else {
        db_->rows("INSERT INTO observation_texts(fingerprint,text) VALUES(?,?)", {key, SQLValue::text(std::string(cut))});
        id = db_->lastInsertRowID();
    }
    last_ = Last{id, std::string(cut)};
    return id;
}

std::string ObservationTexts::fallback(const SQLRow& row, SQLite& db) {
    const SQLValue* reference = row.value("fallback_id");
    if (reference && reference->asInteger()) {
        const auto rows = db.rows("SELECT text FROM observation_texts WHERE id=?", {*reference});
        std::optional<std::string> text = rows.empty() ? std::nullopt : rows.front().string("text");
        if (!text) throw StoreError::detected(11, "Missing observation text");
        return std::move(*text);
    }
    return row.string("fallback").value_or("");
}

void ObservationTexts::upgrade() {
    bool hasReference = false;
    for (const SQLRow& column : db_->rows("PRAGMA table_info(observations)")) {
        if (column.string("name") == "fallback_id") hasReference = true;
    }
    if (!hasReference) {
        db_->rows("ALTER TABLE observations ADD COLUMN fallback_id INTEGER REFERENCES observation_texts(id)");
    }

    std::int64_t after = 0;
    for (;;) {
        const auto rows = db_->rows("SELECT id,fallback FROM observations WHERE id>? AND fallback!='' ORDER BY id "
                                    "LIMIT " + std::to_string(upgradeBatch),
                                    {SQLValue::integer(after)});
        if (rows.empty()) break;
        for (const SQLRow& row : rows) {
            const std::optional<std::int64_t> id = intern(row.string("fallback").value_or(""));
            db_->rows("UPDATE observations SET fallback_id=?,fallback='' WHERE id=?",
                      {id ? SQLValue::integer(*id) : SQLValue::null(), SQLValue::integer(row.integer("id"))});
        }
        after = rows.back().integer("id");
    }
    last_.reset();
}

}  // namespace LocalStore
