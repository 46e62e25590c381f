#include "Platform/Foundation/Paths.hpp"

#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

#include <map>

using Platform::Paths;

namespace {

// A made-up environment and password entry.
Paths pathsWith(std::map<std::string, std::string, std::less<>> variables,
                std::optional<std::string> passwordHome = "/home/entry") {
    return Paths({.variable = [variables](std::string_view name) -> std::optional<std::string> {
                      auto found = variables.find(name);
                      if (found == variables.end()) return std::nullopt;
                      return found->second;
                  },
                  .passwordHome = [passwordHome] { return passwordHome; }});
}

}  // namespace

TEST(Paths, BaseFoldersFromTheirVariablesElseBelowHome) {
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> variables;
        const char* state;
        const char* config;
        const char* data;
        const char* cache;
    };
    const Case cases[] = {
        {"all set",
         {{"HOME", "/home/u"}, {"XDG_STATE_HOME", "/s"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"},
          {"XDG_CACHE_HOME", "/k"}},
         "/s", "/c", "/d", "/k"},
        {"unset", {{"HOME", "/home/u"}}, "/home/u/.local/state", "/home/u/.config", "/home/u/.local/share",
         "/home/u/.cache"},
        {"empty",
         {{"HOME", "/home/u"}, {"XDG_STATE_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""},
          {"XDG_CACHE_HOME", ""}},
         "/home/u/.local/state", "/home/u/.config", "/home/u/.local/share", "/home/u/.cache"},
        {"relative",
         {{"HOME", "/home/u"}, {"XDG_STATE_HOME", "state"}, {"XDG_CONFIG_HOME", "./c"}, {"XDG_DATA_HOME", "d/"},
          {"XDG_CACHE_HOME", "~/k"}},
         "/home/u/.local/state", "/home/u/.config", "/home/u/.local/share", "/home/u/.cache"},
        {"no HOME: the password entry", {}, "/home/entry/.local/state", "/home/entry/.config",
         "/home/entry/.local/share", "/home/entry/.cache"},
        {"relative HOME: the password entry", {{"HOME", "u"}}, "/home/entry/.local/state", "/home/entry/.config",
         "/home/entry/.local/share", "/home/entry/.cache"},
    };
    for (const Case& c : cases) {
        const Paths paths = pathsWith(c.variables);
        EXPECT_EQ(paths.stateHome(), c.state) << c.name;
        EXPECT_EQ(paths.configHome(), c.config) << c.name;
        EXPECT_EQ(paths.dataHome(), c.data) << c.name;
        EXPECT_EQ(paths.cacheHome(), c.cache) << c.name;
    }
}

TEST(Paths, WithoutAnyHomeOnlyAbsoluteVariablesAnswer) {
    const Paths paths = pathsWith({{"XDG_STATE_HOME", "/s"}}, std::nullopt);
    EXPECT_EQ(paths.stateHome(), "/s");
    EXPECT_THROW((void)paths.configHome(), Platform::SystemError);
    EXPECT_THROW((void)pathsWith({{"HOME", "relative"}}, "also/relative").home(), Platform::SystemError);
}

TEST(Paths, TheProcessSourceReadsThisProcess) {
    // Read only: the test compares with what the process's own environment says.
    const Paths paths;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        EXPECT_EQ(paths.stateHome(), state);
    } else {
        EXPECT_EQ(paths.stateHome(), paths.home() / ".local/state");
    }
    EXPECT_TRUE(paths.home().is_absolute());
}
