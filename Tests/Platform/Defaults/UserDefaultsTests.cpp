#include "Platform/Defaults/UserDefaults.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Paths.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Platform {
namespace {

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-defaults-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// Every value type, with the accessor that reads it back.
struct Case {
    const char* name;
    UserDefaults::Value value;
    std::function<bool(const UserDefaults&, const UserDefaults::Value&)> readsBack;
};

std::vector<Case> cases() {
    return {
        {"data", UserDefaults::Data{0x7b, 0x00, 0xff, 0x22, 0x0a},
         [](const UserDefaults& d, const UserDefaults::Value& v) { return d.data("key") == std::get<UserDefaults::Data>(v); }},
        {"empty data", UserDefaults::Data{},
         [](const UserDefaults& d, const UserDefaults::Value& v) { return d.data("key") == std::get<UserDefaults::Data>(v); }},
        {"text", std::string("{\"theme\":1} 中文"),
         [](const UserDefaults& d, const UserDefaults::Value& v) { return d.text("key") == std::get<std::string>(v); }},
        {"integer", std::int64_t{-9'223'372'036'854'775'807 - 1},
         [](const UserDefaults& d, const UserDefaults::Value& v) { return d.integer("key") == std::get<std::int64_t>(v); }},
        {"Boolean", false,
         [](const UserDefaults& d, const UserDefaults::Value& v) { return d.boolean("key") == std::get<bool>(v); }},
        {"text list", UserDefaults::TextList{"zh-Hans", ""},
         [](const UserDefaults& d, const UserDefaults::Value& v) {
             return d.textList("key") == std::get<UserDefaults::TextList>(v);
         }},
    };
}

// How many of the five typed reads answer something.
int answers(const UserDefaults& defaults) {
    return defaults.data("key").has_value() + defaults.text("key").has_value() + defaults.integer("key").has_value() +
           defaults.boolean("key").has_value() + defaults.textList("key").has_value();
}

void checkRoundTrips(const std::function<std::unique_ptr<UserDefaults>()>& open) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        open()->set("key", c.value);
        const std::unique_ptr<UserDefaults> defaults = open();
        EXPECT_TRUE(c.readsBack(*defaults, c.value));
        EXPECT_EQ(defaults->value("key"), c.value);
        // Read as any other type, it is absent.
        EXPECT_EQ(answers(*defaults), 1);
        EXPECT_EQ(defaults->value("other"), std::nullopt);
    }
    open()->remove("key");
    EXPECT_EQ(open()->value("key"), std::nullopt);
    open()->remove("key");  // removing nothing is no error
}

// The user's defaults live with the configuration; a run kept apart with TOLVI_DATA_DIRECTORY keeps
// its own in its folder, the user's file untouched.
TEST(UserDefaults, TheStandardFileIsTheUsersUnlessTheRunIsKeptApart) {
    const auto standardFolder = [](std::map<std::string, std::string, std::less<>> variables) {
        variables.emplace("HOME", "/home/u");
        return FileDefaults::standard(Paths(Paths::Source{
                                          .variable = [variables](std::string_view name) -> std::optional<std::string> {
                                              const auto found = variables.find(name);
                                              if (found == variables.end()) return std::nullopt;
                                              return found->second;
                                          },
                                          .passwordHome = [] { return std::optional<std::string>("/home/entry"); },
                                          .workingDirectory = [] { return std::optional<std::string>("/work"); },
                                      }))
            .folder();
    };
    EXPECT_EQ(standardFolder({}), std::filesystem::path("/home/u/.config/tolvi"));
    EXPECT_EQ(standardFolder({{"XDG_CONFIG_HOME", "/c"}}), std::filesystem::path("/c/tolvi"));
    EXPECT_EQ(standardFolder({{"XDG_CONFIG_HOME", "/c"}, {"TOLVI_DATA_DIRECTORY", "/d/"}}), std::filesystem::path("/d"));
    EXPECT_EQ(standardFolder({{"TOLVI_DATA_DIRECTORY", "kept"}}), std::filesystem::path("/work/kept"));
}

TEST(UserDefaults, EveryTypeRoundTripsAndReadsAsAbsentUnderAnother) {
    {
        SCOPED_TRACE("in memory");
        auto shared = std::make_shared<InMemoryDefaults>();
        checkRoundTrips([&] {
            struct View : UserDefaults {
                std::shared_ptr<InMemoryDefaults> target;
                std::optional<Value> value(std::string_view key) const override { return target->value(key); }
                void set(std::string_view key, Value value) override { target->set(key, std::move(value)); }
                void remove(std::string_view key) override { target->remove(key); }
            };
            auto view = std::make_unique<View>();
            view->target = shared;
            return view;
        });
    }
    {
        SCOPED_TRACE("in a file, read by a fresh object each time");
        Folder folder;
        checkRoundTrips([&] { return std::make_unique<FileDefaults>(folder.path() / "config" / "tolvi"); });
    }
}

TEST(UserDefaults, TheFileIsPrivateTaggedAndReplacedWhole) {
    Folder folder;
    const mode_t umask = ::umask(022);
    FileDefaults defaults(folder.path() / "config" / "tolvi");
    defaults.set("hostSettings", UserDefaults::Data{'{', '}'});
    defaults.set("TolviLastLaunchedBuild", std::int64_t{57});
    ::umask(umask);

    EXPECT_EQ(modeOf(folder.path() / "config"), 0700u);
    EXPECT_EQ(modeOf(folder.path() / "config" / "tolvi"), 0700u);
    EXPECT_EQ(modeOf(folder.path() / "config" / "tolvi" / "defaults.json"), 0600u);
    EXPECT_EQ(Json::parse(readFile(folder.path() / "config" / "tolvi" / "defaults.json")),
              Json::parse(R"({"TolviLastLaunchedBuild":{"integer":57},"hostSettings":{"data":"e30="}})"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(defaults.folder())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(UserDefaults, AnUndecodableFileReadsAsEmptyAndIsKeptAtTheNextWrite) {
    for (const char* stored : {R"({"hostSettings":{"data":"e3)", "[1,2]", ""}) {
        SCOPED_TRACE(stored);
        Folder folder;
        std::ofstream(folder.path() / "defaults.json", std::ios::binary) << stored;
        FileDefaults defaults(folder.path());
        EXPECT_EQ(defaults.value("hostSettings"), std::nullopt);

        defaults.set("AppleLanguages", UserDefaults::TextList{"ja"});
        EXPECT_EQ(readFile(folder.path() / "defaults.json.bad"), stored);
        EXPECT_EQ(defaults.textList("AppleLanguages"), UserDefaults::TextList{"ja"});
        EXPECT_EQ(defaults.value("hostSettings"), std::nullopt);
    }
}

TEST(UserDefaults, MalformedMembersReadAsAbsentAndSurviveOtherChanges) {
    Folder folder;
    const std::string stored =
        R"({"a":{"data":"not base64!"},"b":{"integer":1.5},"c":{"texts":["x",1]},"d":"bare",)"
        R"("e":{"text":"x","integer":1},"f":{"integer":18446744073709551615},"g":{"colour":"red"}})";
    std::ofstream(folder.path() / "defaults.json", std::ios::binary) << stored;
    FileDefaults defaults(folder.path());
    for (const char* key : {"a", "b", "c", "d", "e", "f", "g"}) EXPECT_EQ(defaults.value(key), std::nullopt) << key;

    defaults.set("h", true);
    nlohmann::json expected = Json::parse(stored);
    expected["h"] = Json::parse(R"({"boolean":true})");
    EXPECT_EQ(Json::parse(readFile(folder.path() / "defaults.json")), expected);
}

TEST(UserDefaults, AFailedWriteFailsClearlyAndKeepsTheFile) {
    Folder folder;
    std::ofstream(folder.path() / "blocker") << "a file where the folder belongs";
    FileDefaults blocked(folder.path() / "blocker" / "tolvi");
    EXPECT_THROW(blocked.set("key", true), SystemError);
    EXPECT_EQ(blocked.value("key"), std::nullopt);

    // A folder in place of the file: the change fails and the folder is left as it is.
    FileDefaults defaults(folder.path() / "tolvi");
    std::filesystem::create_directories(folder.path() / "tolvi" / "defaults.json");
    EXPECT_THROW(defaults.set("key", true), SystemError);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "tolvi" / "defaults.json"));
}

}  // namespace
}  // namespace Platform
