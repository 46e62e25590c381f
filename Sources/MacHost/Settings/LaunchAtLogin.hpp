#pragma once

#include "Platform/Desktop/LoginItem.hpp"

#include <cstdint>

// Whether the application opens at login. Nothing is kept here: the login item is the only owner,
// asked for a change and read afresh each time.
namespace MacHost::LaunchAtLogin {

enum class State { off, on, awaitingApproval };

// Registers the login item (true) or unregisters it (false). A failure of the item is thrown
// unchanged; the state is not read back here.
void set(Platform::LoginItem& item, bool enabled);

// The item's status as a state: enabled is `on`, requires approval `awaitingApproval`, every other
// number (not registered, not found, any other) `off`.
State state(std::int64_t status);
inline State state(const Platform::LoginItem& item) { return state(item.status()); }

}  // namespace MacHost::LaunchAtLogin
