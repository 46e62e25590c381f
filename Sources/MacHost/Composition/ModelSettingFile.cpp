#include "MacHost/Composition/ModelSettingFile.hpp"

#include "Platform/LocalModelServer/LanguageModelSetting.hpp"
#include "Platform/Log/Log.hpp"

#include <utility>

namespace MacHost {

namespace {
const Platform::Log::Logger logger("Settings");
}  // namespace

ModelSettingFile::ModelSettingFile(std::shared_ptr<Platform::SystemSettings> desktop, std::filesystem::path file,
                                   OpenFile openFile)
    : desktop_(std::move(desktop)), file_(std::move(file)), openFile_(std::move(openFile)) {}

bool ModelSettingFile::open(std::string_view address) {
    if (address != Platform::SystemSettingsAddress::onDeviceModel) return desktop_ && desktop_->open(address);
    try {
        Platform::LanguageModelSetting::createDefault(file_);
    } catch (const std::exception& error) {
        logger.error(std::string("The language-model setting cannot be made: ") + error.what());
        return false;
    }
    return openFile_ && openFile_(file_);
}

}  // namespace MacHost
