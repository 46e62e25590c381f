#include "Platform/LocalModelServer/LanguageModelSetting.hpp"

#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

using Platform::LanguageModelSetting;
using Platform::LanguageModelSettingError;
using Platform::LanguageModelSettingFile;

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

// The file is parsed again whenever it changed: each step rewrites it (or not) and reads it through
// one LanguageModelSettingFile. A clock an hour ahead of the file's times lets every read be kept; a
// clock at the file's times keeps none, so that a rewrite in the same tick of the file system's
// clock, which may leave size and times as they were, is still seen.
TEST(LanguageModelSetting, TheFileIsParsedAgainWheneverItChanged) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("language-model-setting-file-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "language-model.json";
    const auto settingNaming = [](const std::string& model) {
        return R"({"baseURL":"http://127.0.0.1:8080/v1","model":")" + model + R"("})";
    };
    const std::string keep = "keep", remove = "remove";
    struct Step {
        const char* name;
        std::string text;      // written to the file, unless it says keep or remove
        std::string expected;  // the model read; "none" without a setting, "refused"
    };
    struct Case {
        const char* name;
        double clockAhead;  // seconds between the file's times and the clock
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"settled reads are kept",
         3600,
         {
             {"first read", settingNaming("qwen"), "qwen"},
             {"unchanged", keep, "qwen"},
             {"longer", settingNaming("qwen-coder"), "qwen-coder"},
             {"refused", R"({"baseURL":"http://10.0.0.1:8080/v1","model":"qwen"})", "refused"},
             {"usable again", settingNaming("llama"), "llama"},
             {"removed", remove, "none"},
             {"written anew", settingNaming("gemma"), "gemma"},
         }},
        {"fresh reads are not kept",
         0,
         {
             {"first read", settingNaming("llama"), "llama"},
             {"same size at once", settingNaming("gemma"), "gemma"},
             {"same size again", settingNaming("mixtr"), "mixtr"},
         }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        auto clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant::now() + c.clockAhead});
        const LanguageModelSettingFile setting(file, clock);
        for (const Step& step : c.steps) {
            if (step.text == remove) {
                std::filesystem::remove(file);
            } else if (step.text != keep) {
                std::ofstream(file, std::ios::binary | std::ios::trunc) << step.text;
            }
            std::string read;
            try {
                const auto current = setting.read();
                read = current ? current->setting.model : "none";
            } catch (const LanguageModelSettingError&) {
                read = "refused";
            }
            EXPECT_EQ(read, step.expected) << c.name << ": " << step.name;
        }
    }
    std::filesystem::remove_all(folder);
}
