#include "Platform/LanguageModel/LanguageModel.hpp"

#include "Platform/LanguageModel/UnavailableLanguageModel.hpp"

#include <mutex>

namespace Platform {

namespace {

std::mutex configuredLock;

std::shared_ptr<LanguageModel>& configuredModel() {
    static std::shared_ptr<LanguageModel> model;
    return model;
}

}  // namespace

std::shared_ptr<LanguageModel> LanguageModel::configured() {
    std::lock_guard lock(configuredLock);
    auto& model = configuredModel();
    if (!model) model = std::make_shared<UnavailableLanguageModel>();
    return model;
}

void LanguageModel::install(std::shared_ptr<LanguageModel> model) {
    std::lock_guard lock(configuredLock);
    configuredModel() = std::move(model);
}

}  // namespace Platform
