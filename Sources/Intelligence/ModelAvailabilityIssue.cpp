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

}  // namespace Intelligence
