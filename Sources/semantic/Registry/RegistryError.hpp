#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.hpp"

namespace semantic {

// Why a parser could not be registered. Each case carries the parser's manifest id.
class RegistryError : public ::Platform::Error {
public:
    enum class Case : std::uint8_t { invalidManifest, duplicateParser, invalidURLPattern };

    static RegistryError invalidManifest(std::string id) { return {Case::invalidManifest, std::move(id)}; }
    static RegistryError duplicateParser(std::string id) { return {Case::duplicateParser, std::move(id)}; }
    static RegistryError invalidURLPattern(std::string id) { return {Case::invalidURLPattern, std::move(id)}; }

    Case errorCase() const { return case_; }
    const std::string& parserID() const { return id_; }

    std::string domain() const override { return "semantic.RegistryError"; }
    std::int64_t code() const override { return static_cast<std::int64_t>(case_); }
    std::string message() const override;

    bool operator==(const RegistryError& other) const { return case_ == other.case_ && id_ == other.id_; }

private:
    RegistryError(Case c, std::string id) : case_(c), id_(std::move(id)) {}

    Case case_;
    std::string id_;
};

}  // namespace semantic
