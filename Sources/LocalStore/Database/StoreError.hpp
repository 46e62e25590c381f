#pragma once

#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace LocalStore {

// The failure of a store operation: SQLite's own failure (its result code, message and extended
// code) or one the store detects itself (one of SQLite's primary result codes, a fixed English
// message and no extended code).
//
// As a Platform::Error it has the domain "LocalStore.StoreError" and the code 1; the SQLite result
// code is the field `sqliteCode`, not the error code. Its text is "SQLite <code>: <message>"; the
// extended code is never part of it.
class StoreError : public Platform::Error {
public:
    struct Parameters {
        std::int32_t sqliteCode = 0;
        std::string sqliteMessage;
        std::optional<std::int32_t> extendedCode;
    };

    explicit StoreError(Parameters parameters) : p_(std::move(parameters)) {}

    // A failure the store detects itself: no extended code.
    static StoreError detected(std::int32_t sqliteCode, std::string message) {
        return StoreError(
            Parameters{.sqliteCode = sqliteCode, .sqliteMessage = std::move(message), .extendedCode = std::nullopt});
    }

    std::string domain() const override { return "LocalStore.StoreError"; }
    std::int64_t code() const override { return 1; }
    std::string message() const override;

    std::int32_t sqliteCode() const { return p_.sqliteCode; }
    const std::string& sqliteMessage() const { return p_.sqliteMessage; }
    std::optional<std::int32_t> extendedCode() const { return p_.extendedCode; }

private:
    Parameters p_;
};

}  // namespace LocalStore
