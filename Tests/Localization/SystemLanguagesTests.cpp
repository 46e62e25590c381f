#include "Localization/Localization.hpp"
#include "Localization/SystemLanguages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using Localization::Language;

namespace {

// The system language of every test in this program, fixed before any test runs.
const bool systemSourceInstalled = [] {
    Localization::setSystemLanguageSource([] { return std::vector<std::string>{"fi_FI.UTF-8", "de_AT", "en"}; });
    return true;
}();

Localization::EnvironmentReader environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(SystemLanguages, LanguageListThenTheLocaleOfMessages) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> variables;
        std::vector<std::string> identifiers;
        Language language;
    };
    const std::vector<Case> cases{
        {"list then LANG", {{"LANGUAGE", "fi_FI:de_AT:en"}, {"LANG", "ja_JP.UTF-8"}},
         {"fi_FI", "de_AT", "en", "ja_JP.UTF-8"}, Language::german},
        {"empty list entries dropped", {{"LANGUAGE", "::pt_BR:"}}, {"pt_BR"}, Language::brazilianPortuguese},
        {"LC_ALL wins", {{"LC_ALL", "zh_TW.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}},
         {"zh_TW.UTF-8"}, Language::traditionalChinese},
        {"empty LC_ALL is unset", {{"LC_ALL", ""}, {"LC_MESSAGES", "ko_KR.UTF-8"}, {"LANG", "de_DE"}},
         {"ko_KR.UTF-8"}, Language::korean},
        {"C locale names no language", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {"C"}, Language::english},
        {"POSIX after an unsupported list", {{"LANGUAGE", "fi"}, {"LANG", "POSIX"}}, {"fi", "POSIX"}, Language::english},
        {"nothing set", {}, {}, Language::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> identifiers = Localization::systemLanguageIdentifiers(environment(c.variables));
        EXPECT_EQ(identifiers, c.identifiers);
        EXPECT_EQ(Language::preferred(identifiers), c.language);
    }
}

TEST(SystemLanguages, SystemIsComputedOnceFromTheInstalledSource) {
    ASSERT_TRUE(systemSourceInstalled);
    EXPECT_EQ(Localization::system(), Language::german);
    // Fixed for the life of the process: a later source is refused, not silently ignored.
    EXPECT_THROW(Localization::setSystemLanguageSource([] { return std::vector<std::string>{"ja"}; }),
                 std::logic_error);
    EXPECT_EQ(Localization::system(), Language::german);
}

}  // namespace
