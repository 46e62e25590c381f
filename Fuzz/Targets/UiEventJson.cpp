// One stored interface event read from JSON text: reading never fails but with DecodingError, and
// what an event is written as reads back unchanged. (The first writing may drop what the reader
// took but no writer makes, such as a "pid" on a click, so the check starts from the written form.)
#include "FuzzSupport.hpp"

#include "ruvuzavoreduvoz/Events/UiEvent.hpp"

using ruvuzavoreduvoz::UiEvent;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<UiEvent> event = Fuzz::decodeRecord<UiEvent>(Fuzz::text(data, size));
    if (!event) return 0;
    const std::optional<UiEvent> written = Fuzz::roundTrip(*event);
    if (!written) return 0;
    const std::optional<UiEvent> again = Fuzz::roundTrip(*written);
    Fuzz::check(again && *again == *written, "a written event reads back as it was written");
    return 0;
}
