#pragma once

#include "Domain/Focus/FocusClassifying.hpp"

#include <optional>
#include <string>

namespace Intelligence {

// A model client: the judgements of FocusClassifying, and whether the model can serve them.
class Intelligence : public Domain::FocusClassifying {
public:
    // Absent while the model can serve requests; otherwise why it cannot, for the user.
    virtual std::optional<std::string> unavailableReason() const = 0;
};

}  // namespace Intelligence
