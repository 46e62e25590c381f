#include "Platform/LocalModelServer/LanguageModelSetting.hpp"

#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

using Platform::LanguageModelSetting;
using Platform::LanguageModelSettingError;

namespace {

LanguageModelSetting settingFor(const std::string& baseURL) { return {.baseURL = baseURL, .model = "m"}; }

}  // namespace

TEST(LanguageModelSetting, OnlyLoopbackServersAreTaken) {
    struct Case {
        const char* url;
        std::optional<std::string> base;     // none: refused
        std::optional<std::string> resolve{};
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1"},
        {"http://127.0.0.2:1/v1", "http://127.0.0.2:1/v1"},
        {"http://[::1]:8080/v1", "http://[::1]:8080/v1"},
        {"http://localhost:8081/v1", "http://localhost:8081/v1", "localhost:8081:127.0.0.1"},
        {"http://localhost/v1/", "http://localhost/v1", "localhost:80:127.0.0.1"},
        {"http://127.255.0.9/", "http://127.255.0.9"},
        {"https://127.0.0.1/v1", std::nullopt},
        {"http://192.168.1.5/v1", std::nullopt},
        {"http://127.0.0.1.example.com/v1", std::nullopt},
        {"http://u@127.0.0.1/v1", std::nullopt},
        {"http://u:secret@localhost/v1", std::nullopt},
        {"http://127.1/v1", std::nullopt},
        {"http://[::ffff:127.0.0.1]/v1", std::nullopt},
        {"http://[::2]/v1", std::nullopt},
        {"http://0.0.0.0:8080/v1", std::nullopt},
        {"http://127.0.0.1:8080/v1?x=1", std::nullopt},
        {"http://127.0.0.1:8080/v1#x", std::nullopt},
        {"http://127.0.0.1:99999/v1", std::nullopt},
        {"file:///tmp/socket", std::nullopt},
        {"127.0.0.1:8080", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.base) {
            const auto endpoint = settingFor(c.url).endpoint();
            EXPECT_EQ(endpoint.base, *c.base) << c.url;
            EXPECT_EQ(endpoint.resolve, c.resolve) << c.url;
        } else {
            EXPECT_THROW((void)settingFor(c.url).endpoint(), LanguageModelSettingError) << c.url;
        }
    }
}

TEST(LanguageModelSetting, ReadsTheFileAfreshAndRefusesBadOnes) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("language-model-setting-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const auto file = LanguageModelSetting::location(folder);
    EXPECT_EQ(file, folder / "tolvi" / "language-model.json");
    EXPECT_FALSE(LanguageModelSetting::read(file).has_value());  // no folder, no file: no setting

    std::filesystem::create_directories(file.parent_path());
    struct Case {
        const char* name;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"plain", R"({"baseURL":"http://127.0.0.1:8080/v1","model":"qwen"})", true},
        {"with a key and more", R"({"baseURL":"http://localhost:8080/v1","model":"qwen","apiKey":"k","note":1})", true},
        {"not JSON", "baseURL=http://127.0.0.1", false},
        {"no model", R"({"baseURL":"http://127.0.0.1:8080/v1"})", false},
        {"empty model", R"({"baseURL":"http://127.0.0.1:8080/v1","model":""})", false},
        {"model of the wrong type", R"({"baseURL":"http://127.0.0.1:8080/v1","model":7})", false},
        {"key of the wrong type", R"({"baseURL":"http://127.0.0.1:8080/v1","model":"m","apiKey":1})", false},
        {"remote server", R"({"baseURL":"http://10.0.0.1:8080/v1","model":"qwen"})", false},
        {"too long", R"({"baseURL":"http://127.0.0.1:8080/v1","model":")" + std::string(70000, 'm') + R"("})", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        if (c.taken) {
            const auto setting = LanguageModelSetting::read(file);
            ASSERT_TRUE(setting) << c.name;
            EXPECT_EQ(setting->model, "qwen") << c.name;
        } else {
            EXPECT_THROW((void)LanguageModelSetting::read(file), LanguageModelSettingError) << c.name;
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(LanguageModelSetting, RefusalsNeverRepeatTheKeyOrTheAddress) {
    const LanguageModelSetting setting{.baseURL = "http://user:hunter2@10.1.2.3/v1", .model = "m", .apiKey = "sk-secret"};
    try {
        (void)setting.endpoint();
        FAIL() << "taken";
    } catch (const LanguageModelSettingError& error) {
        EXPECT_EQ(error.message().find("hunter2"), std::string::npos);
        EXPECT_EQ(error.message().find("10.1.2.3"), std::string::npos);
        EXPECT_EQ(error.message().find("sk-secret"), std::string::npos);
    }
}
