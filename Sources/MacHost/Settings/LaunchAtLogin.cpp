#include "MacHost/Settings/LaunchAtLogin.hpp"

namespace MacHost::LaunchAtLogin {

void set(Platform::LoginItem& item, bool enabled) {
    if (enabled) {
        item.registerItem();
    } else {
        item.unregisterItem();
    }
}

State state(std::int64_t status) {
    switch (status) {
        case Platform::LoginItem::enabled: return State::on;
        case Platform::LoginItem::requiresApproval: return State::awaitingApproval;
        default: return State::off;
    }
}

}  // namespace MacHost::LaunchAtLogin
