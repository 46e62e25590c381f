#include "ruvuzavoreduvoz/Snapshot/TruncationReason.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {

std::string_view text(TruncationReason reason) { return Platform::Json::enumText(reason); }
std::optional<TruncationReason> truncationReason(std::string_view form) {
    return Platform::Json::enumFromText<TruncationReason>(form);
}

}  // namespace ruvuzavoreduvoz
