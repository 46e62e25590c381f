#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/JsonFwd.hpp"
#include "semantic/Parsing/SemanticCapturePlan.hpp"
#include "semantic/Records/AccessibilityAttribute.hpp"
#include "semantic/Records/Platform.hpp"
#include "semantic/Records/SemanticKind.hpp"

namespace semantic {

// Whether a parser serves named applications or sites (`app`) or a whole family of applications
// (`family`). Every app parser ranks before every family parser.
enum class ParserScope : std::uint8_t { app, family };

std::string_view rawValue(ParserScope scope);  // "app", "family"

// Gates a parser on the application's version. Ranked exact before prefix before any.
class AppVersionRequirement {
public:
    enum class Case : std::uint8_t { exact, prefix, any };

    static AppVersionRequirement exact(std::string version) { return {Case::exact, std::move(version)}; }
    static AppVersionRequirement prefix(std::string prefix) { return {Case::prefix, std::move(prefix)}; }
    static AppVersionRequirement any() { return {Case::any, {}}; }

    Case requirementCase() const { return case_; }
    // The version or prefix; empty for `any`.
    const std::string& text() const { return text_; }

    // Whether an application of this version passes the gate.
    bool admits(const std::optional<std::string>& version) const;

    bool operator==(const AppVersionRequirement&) const = default;

private:
    AppVersionRequirement(Case c, std::string text) : case_(c), text_(std::move(text)) {}

    Case case_ = Case::any;
    std::string text_;
};

// A parser's descriptor: what it serves, how it ranks and which versions identify its output.
struct ParserManifest {
    std::string id;
    std::string parserVersion;
    std::uint16_t schemaVersion = 1;
    ParserScope scope = ParserScope::app;
    std::vector<Platform> platforms;  // empty: every platform
    std::vector<std::string> appIDs;  // compared without regard to letter case
    std::vector<std::string> executables;
    std::vector<std::string> urlPatterns;  // regular expressions searched in the browser address
    std::vector<AccessibilityAttribute> requiredAttributes;
    AppVersionRequirement appVersion = AppVersionRequirement::any();
    std::vector<SemanticKind> supportedKinds;
    std::int16_t priority = 0;

    bool operator==(const ParserManifest&) const = default;

    // [id] with AttributeSet::base and every required attribute.
    SemanticCapturePlan capturePlan() const;
};

}  // namespace semantic

namespace Platform::Json {

template <>
struct EnumText<semantic::ParserScope> {
    using E = semantic::ParserScope;
    static constexpr std::array cases{
        std::pair{E::app, std::string_view("app")},
        std::pair{E::family, std::string_view("family")},
    };
};

}  // namespace Platform::Json
