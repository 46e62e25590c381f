#include "Platform/Foundation/Paths.hpp"

#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

using Platform::Paths;

namespace {

// A made-up environment and password entry.
Paths pathsWith(std::map<std::string, std::string, std::less<>> variables,
                std::optional<std::string> passwordHome = "/home/entry",
                std::optional<std::string> workingDirectory = "/work/dir") {
    return Paths({.variable = [variables](std::string_view name) -> std::optional<std::string> {
                      auto found = variables.find(name);
                      if (found == variables.end()) return std::nullopt;
                      return found->second;
                  },
                  .passwordHome = [passwordHome] { return passwordHome; },
                  .workingDirectory = [workingDirectory] { return workingDirectory; }});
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

TEST(Paths, TheTemporaryFolderIsAnAbsoluteTmpdirElseTmp) {
    struct Case {
        std::optional<std::string> tmpdir;
        const char* expected;
    };
    for (const Case& c : {Case{"/var/tmp/u", "/var/tmp/u"}, Case{"relative", "/tmp"}, Case{"", "/tmp"},
                          Case{std::nullopt, "/tmp"}}) {
        std::map<std::string, std::string, std::less<>> variables{{"HOME", "/home/u"}};
        if (c.tmpdir) variables.emplace("TMPDIR", *c.tmpdir);
        EXPECT_EQ(pathsWith(variables).temporary(), c.expected) << c.tmpdir.value_or("<unset>");
    }
}

TEST(Paths, TheDataDirectoryVariableNamesAFolderWhenSetEvenEmpty) {
    struct Case {
        std::optional<std::string> value;
        std::optional<std::string> expected;
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"", "/work/dir"}, Case{".", "/work/dir"},
                          Case{"data", "/work/dir/data"}, Case{"a/../b/", "/work/dir/b"}, Case{"../up", "/work/up"},
                          Case{"/abs/data/", "/abs/data"}, Case{"/abs/./x/..", "/abs"}, Case{"/", "/"}}) {
        std::map<std::string, std::string, std::less<>> variables{{"HOME", "/home/u"}};
        if (c.value) variables.emplace("TOLVI_DATA_DIRECTORY", *c.value);
        const auto folder = pathsWith(variables).dataDirectoryOverride();
        EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.expected)
            << c.value.value_or("<unset>");
    }
    // A relative value needs the working directory; an absolute one does not.
    EXPECT_THROW((void)pathsWith({{"TOLVI_DATA_DIRECTORY", "data"}}, "/home/entry", std::nullopt).dataDirectoryOverride(),
                 Platform::SystemError);
    EXPECT_EQ(pathsWith({{"TOLVI_DATA_DIRECTORY", "/d"}}, "/home/entry", std::nullopt).dataDirectoryOverride(),
              std::filesystem::path("/d"));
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
