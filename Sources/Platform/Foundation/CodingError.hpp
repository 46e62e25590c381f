#pragma once

#include "Platform/Foundation/Error.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The path to the value a coding error is about, as keys and array positions from the outermost
// value inward. Its text joins keys with "." and writes positions as "[n]": "events[2].timestamp".
class CodingPath {
public:
    CodingPath() = default;
    explicit CodingPath(std::string_view key) { components_.emplace_back(key); }

    static CodingPath index(std::size_t position);

    // This path with `outer` put in front of it.
    CodingPath within(const CodingPath& outer) const;

    const std::vector<std::string>& components() const { return components_; }
    std::string text() const;
    bool empty() const { return components_.empty(); }

private:
    std::vector<std::string> components_;  // keys, and positions as "[n]"
};

// Reading a value from JSON failed. Cases, with their codes in declaration order:
// keyNotFound (0), typeMismatch (1), valueNotFound (2), dataCorrupted (3).
class DecodingError : public Error {
public:
    enum class Kind { keyNotFound, typeMismatch, valueNotFound, dataCorrupted };

    DecodingError(Kind kind, CodingPath path, std::string description)
        : kind_(kind), path_(std::move(path)), description_(std::move(description)) {}

    std::string domain() const override { return "Platform.DecodingError"; }
    std::int64_t code() const override { return static_cast<std::int64_t>(kind_); }
    // "<description> (at <path>)", or only the description when the path is empty.
    std::string message() const override;

    Kind kind() const { return kind_; }
    const CodingPath& path() const { return path_; }
    std::string codingPath() const { return path_.text(); }
    const std::string& description() const { return description_; }

    // The same failure seen from the value that holds the failing one under `outer`.
    DecodingError within(const CodingPath& outer) const { return {kind_, path_.within(outer), description_}; }

private:
    Kind kind_;
    CodingPath path_;
    std::string description_;
};

// Writing a value as JSON failed. One case: invalidValue (code 0), a value JSON has no form for,
// such as a non-finite number.
class EncodingError : public Error {
public:
    enum class Kind { invalidValue };

    EncodingError(CodingPath path, std::string description)
        : path_(std::move(path)), description_(std::move(description)) {}

    std::string domain() const override { return "Platform.EncodingError"; }
    std::int64_t code() const override { return static_cast<std::int64_t>(Kind::invalidValue); }
    std::string message() const override;

    Kind kind() const { return Kind::invalidValue; }
    const CodingPath& path() const { return path_; }
    std::string codingPath() const { return path_.text(); }
    const std::string& description() const { return description_; }

    EncodingError within(const CodingPath& outer) const { return {path_.within(outer), description_}; }

private:
    CodingPath path_;
    std::string description_;
};

}  // namespace Platform
