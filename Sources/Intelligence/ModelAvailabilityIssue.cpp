#include "Intelligence/ModelAvailabilityIssue.hpp"

#include "Localization/Localized.hpp"

namespace Intelligence {

std::string message(ModelAvailabilityIssue issue) {
    using Localization::localized;
    switch (issue) {
        case ModelAvailabilityIssue::notEnabled: return localized("请在系统设置中开启 Apple Intelligence");
        case ModelAvailabilityIssue::notReady: return localized("Apple 本地模型尚未就绪");
        case ModelAvailabilityIssue::notEligible: return localized("这台 Mac 不支持 Apple Intelligence");
        case ModelAvailabilityIssue::unknown: break;
    }
    return localized("Apple Intelligence 不可用，原因未知");
}

std::optional<std::filesystem::path> modelSettingFile(const Platform::Paths& paths) {
    try {
        return paths.configHome() / "tolvi" / "language-model.json";
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string messageWithPlace(ModelAvailabilityIssue issue, const Platform::Paths& paths) {
    std::string text = message(issue);
    if (issue != ModelAvailabilityIssue::notEnabled) return text;
    const std::optional<std::filesystem::path> file = modelSettingFile(paths);
    if (!file) return text;
    std::string place = file->string();
    try {
        const std::string home = paths.home().string();
        if (!home.empty() && home != "/" && place.starts_with(home + "/")) place = "~" + place.substr(home.size());
    } catch (const std::exception&) {
        // No home folder: the place as it is.
    }
    return text + " (" + place + ")";
}

}  // namespace Intelligence
