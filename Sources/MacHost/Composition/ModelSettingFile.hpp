#pragma once

#include "Platform/Desktop/SystemSettings.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace MacHost {

// The desktop's settings, where the on-device model's place is the language-model setting file:
// this desktop has no settings tool for the model, the file is what turns it on. Opening the
// model's address creates the file from its defaults when it is missing, then hands it to the
// desktop's handler for such files; every other address goes to the desktop's settings.
class ModelSettingFile final : public Platform::SystemSettings {
public:
    // Opens a file on the desktop; answers whether the desktop took it.
    using OpenFile = std::function<bool(const std::filesystem::path& file)>;

    ModelSettingFile(std::shared_ptr<Platform::SystemSettings> desktop, std::filesystem::path file, OpenFile openFile);

    bool open(std::string_view address) override;

    const std::filesystem::path& file() const { return file_; }

private:
    std::shared_ptr<Platform::SystemSettings> desktop_;
    std::filesystem::path file_;
    OpenFile openFile_;
};

}  // namespace MacHost
