#pragma once

#include <optional>
#include <string>

typedef struct sd_bus sd_bus;

namespace Platform {

// Opens the user's session bus, or the bus at `address` when one is given. Answers null (with the
// reason in `error`) when no connection can be made.
sd_bus* openSessionBus(const std::optional<std::string>& address, std::string& error);

}  // namespace Platform
