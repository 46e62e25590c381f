#pragma once

#include "LocalStore/Database/SQLite.hpp"

#include <type_traits>
#include <utility>

namespace LocalStore {

enum class TransactionMode {
    // BEGIN DEFERRED: takes locks as the statements need them; for reads.
    deferred,
    // BEGIN IMMEDIATE: takes the write lock at once.
    immediate,
};

// Runs `body` between BEGIN and COMMIT on `db` and returns its result. A failing BEGIN throws as it
// is; when the body or the COMMIT throws after it, the transaction is rolled back (a failure of the
// rollback is ignored) and the first error goes on.
template <class Body>
auto inTransaction(SQLite& db, TransactionMode mode, Body&& body) -> std::invoke_result_t<Body&> {
    db.rows(mode == TransactionMode::deferred ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE");
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            db.rows("COMMIT");
        } else {
            auto result = body();
            db.rows("COMMIT");
            return result;
        }
    } catch (...) {
        try {
            db.rows("ROLLBACK");
        } catch (...) {
            // The body's or the commit's failure is the one to report.
        }
        throw;
    }
}

}  // namespace LocalStore
