// The application's collaborators as TolviApp builds them: no fake injected, each one with a real
// form checked to be the real one.

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/Composition/ModelSettingFile.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/AtspiSecureInput.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/LocalModelServer/LanguageModelSetting.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Support/LoopbackModelServer.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Intelligence::ModelAvailabilityIssue;

// Sets environment variables for the life of the scope, then puts the old values back.
class EnvironmentScope {
public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    ~EnvironmentScope() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class AppServicesTest : public ::testing::Test {
protected:
    AppServicesTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("app-services-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_ / "home");
        environment_.set("HOME", (folder_ / "home").string());
        environment_.set("XDG_CONFIG_HOME", (folder_ / "config").string());
        environment_.set("XDG_STATE_HOME", (folder_ / "state").string());
        environment_.set("XDG_DATA_HOME", (folder_ / "data").string());
        environment_.set("XDG_CACHE_HOME", (folder_ / "cache").string());
        // No bus: the portal, the accessibility bus and the session stay silent.
        environment_.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        environment_.set("TOLVI_DATA_DIRECTORY", std::nullopt);
    }
    ~AppServicesTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path settingFile() const { return folder_ / "config" / "tolvi" / "language-model.json"; }
    void writeSetting(const std::string& text) const {
        std::filesystem::create_directories(settingFile().parent_path());
        std::ofstream(settingFile(), std::ios::trunc) << text;
    }

    std::filesystem::path folder_;
    EnvironmentScope environment_;
    Platform::ManualExecutor executor_;
    std::shared_ptr<Platform::MainThread> mainThread_ =
        std::make_shared<Platform::ExecutorMainThread>(executor_.executor());
};

TEST_F(AppServicesTest, TheStandardServicesAreTheRealOnes) {
    auto accessibility = std::make_shared<Platform::AtspiAccessibility>();
    auto workspace = std::make_shared<Platform::AtspiWorkspace>(
        Platform::AtspiWorkspace::Parameters{.accessibility = accessibility, .mainThread = mainThread_});
    AppController::Services services =
        AppController::Services::standard(mainThread_, executor_.executor(), accessibility, workspace);

    // The recorder's gate asks the desktop for secure text entry.
    EXPECT_TRUE(std::dynamic_pointer_cast<Platform::AtspiSecureInput>(services.secureInput));
    ASSERT_TRUE(services.makeCollector);
    // The colour scheme is the portal's (unknown without a bus).
    EXPECT_TRUE(std::dynamic_pointer_cast<Platform::PortalAppearance>(services.appearance));
    // The model's settings are its setting file.
    const auto settings = std::dynamic_pointer_cast<ModelSettingFile>(services.systemSettings);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->file(), settingFile());

    // The model's availability follows the setting file and its server, asked off the main thread.
    EXPECT_TRUE(services.modelAvailabilityBlocks);
    ASSERT_TRUE(services.modelAvailability);
    EXPECT_EQ(services.modelAvailability(), ModelAvailabilityIssue::notEnabled);

    ::Testing::LoopbackModelServer server;
    server.listModel("local-model");
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/v1";
    writeSetting(R"({"baseURL": ")" + address + R"(", "model": "local-model"})");
    EXPECT_EQ(services.modelAvailability(), std::nullopt);

    writeSetting(R"({"baseURL": ")" + address + R"(", "model": "another-model-not-listed"})");
    EXPECT_EQ(services.modelAvailability(), ModelAvailabilityIssue::notReady);

    server.stop();
    writeSetting(R"({"baseURL": ")" + address + R"(", "model": "local-model", "apiKey": "k"})");
    EXPECT_EQ(services.modelAvailability(), ModelAvailabilityIssue::notReady);
}

TEST_F(AppServicesTest, TheModelsSettingsCreateTheSettingFileOnceAndOpenIt) {
    auto desktop = std::make_shared<Platform::ScriptedSystemSettings>();
    std::vector<std::filesystem::path> opened;
    ModelSettingFile settings(desktop, settingFile(), [&](const std::filesystem::path& file) {
        opened.push_back(file);
        return true;
    });

    EXPECT_TRUE(settings.open(Platform::SystemSettingsAddress::onDeviceModel));
    ASSERT_EQ(opened, std::vector<std::filesystem::path>{settingFile()});
    std::ifstream in(settingFile());
    const std::string made((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(made, Platform::LanguageModelSetting::defaultText);
    struct stat status {};
    ASSERT_EQ(::stat(settingFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The defaults name a loopback server: a setting the model client accepts.
    const auto setting = Platform::LanguageModelSetting::read(settingFile());
    ASSERT_TRUE(setting);
    EXPECT_NO_THROW((void)setting->endpoint());

    // A setting the user edited is never replaced.
    writeSetting("{\"edited\": true}");
    EXPECT_TRUE(settings.open(Platform::SystemSettingsAddress::onDeviceModel));
    std::ifstream again(settingFile());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "{\"edited\": true}");
    EXPECT_EQ(opened.size(), 2u);

    // Every other address is the desktop's.
    EXPECT_TRUE(settings.open(Platform::SystemSettingsAddress::accessibility));
    EXPECT_EQ(desktop->opened, std::vector<std::string>{std::string(Platform::SystemSettingsAddress::accessibility)});
}

}  // namespace
}  // namespace MacHost
