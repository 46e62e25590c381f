#pragma once

#include "Platform/Foundation/Crypto.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

namespace LocalStore {

// A value bound to a statement or read from a result column. The cases, in this order: text (bound
// as NUL-terminated UTF-8, so a text is stored only up to its first NUL), integer (64-bit), real
// (double), blob (bytes; an empty blob stays a zero-length blob, never NULL) and null.
class SQLValue {
public:
    enum class Kind { text, integer, real, blob, null };

    SQLValue() : storage_(std::monostate{}) {}

    static SQLValue text(std::string value) { return SQLValue(Storage(std::in_place_index<0>, std::move(value))); }
    static SQLValue integer(std::int64_t value) { return SQLValue(Storage(std::in_place_index<1>, value)); }
    static SQLValue real(double value) { return SQLValue(Storage(std::in_place_index<2>, value)); }
    static SQLValue blob(Platform::Bytes value) { return SQLValue(Storage(std::in_place_index<3>, std::move(value))); }
    static SQLValue null() { return SQLValue(); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }

    // The payload of the matching case, or null for any other case.
    const std::string* asText() const { return std::get_if<0>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<1>(&storage_); }
    const double* asReal() const { return std::get_if<2>(&storage_); }
    const Platform::Bytes* asBlob() const { return std::get_if<3>(&storage_); }

    bool operator==(const SQLValue&) const = default;

private:
    using Storage = std::variant<std::string, std::int64_t, double, Platform::Bytes, std::monostate>;
    explicit SQLValue(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};

// One result row: the value of each column under its name. When a select list names a column twice,
// the row keeps the later column's value.
class SQLRow {
public:
    // Sets the value under `column`, replacing an earlier one.
    void set(std::string column, SQLValue value) { values_.insert_or_assign(std::move(column), std::move(value)); }

    // The value under `column`, or null when the row has no such column.
    const SQLValue* value(std::string_view column) const;
    std::size_t size() const { return values_.size(); }

    // The value of an integer column; 0 when the column is missing or holds any other case.
    std::int64_t integer(std::string_view column) const;
    // The value of a real column, or of an integer column converted; 0 otherwise.
    double number(std::string_view column) const;
    // The value of a text column; absent otherwise.
    std::optional<std::string> string(std::string_view column) const;
    // The value of a blob column; empty otherwise.
    Platform::Bytes data(std::string_view column) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, SQLValue, Hash, std::equal_to<>> values_;
};

}  // namespace LocalStore
