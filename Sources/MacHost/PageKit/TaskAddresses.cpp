#include "MacHost/PageKit/TaskAddresses.hpp"

namespace MacHost {

std::optional<std::string> browserAddress(const Domain::Activity::Task& task) {
    if (!task.object || !task.object->address) return std::nullopt;
    return task.object->address->value;
}

std::optional<std::string> reportedLink(const Domain::Activity::Task& task) {
    if (!task.object || !task.object->page) return std::nullopt;
    return task.object->page->value;
}

}  // namespace MacHost
