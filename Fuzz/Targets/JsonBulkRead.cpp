// The streaming reader against the value tree on any bytes: Json::read of a list of interface
// events and Json::decode of what Json::parse builds must both refuse the text, with the same kind
// of failure at the same coding path, or both read it, giving equal events.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/JsonReader.hpp"
#include "ruvuzavoreduvoz/Events/UiEvent.hpp"

#include <string>
#include <variant>
#include <vector>

using Events = std::vector<ruvuzavoreduvoz::UiEvent>;

namespace {

// The events read, or the failure that refused them.
template <class Read>
std::variant<Events, Platform::DecodingError> outcome(Read read) {
    try {
        return read();
    } catch (const Platform::DecodingError& error) {
        return error;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::text(data, size);
    auto streamed = outcome([&] { return Platform::Json::read<Events>(input); });
    const auto decoded = outcome([&] { return Platform::Json::decode<Events>(Platform::Json::parse(input)); });

    Fuzz::check(streamed.index() == decoded.index(), "both readers refuse the text or both read it");
    if (const auto* refused = std::get_if<Platform::DecodingError>(&streamed)) {
        const auto& other = std::get<Platform::DecodingError>(decoded);
        Fuzz::check(refused->kind() == other.kind(), "both readers refuse the text for the same kind of reason");
        Fuzz::check(refused->codingPath() == other.codingPath(),
                    "both readers name the same value: " + refused->codingPath() + " and " + other.codingPath());
        return 0;
    }

    auto& events = std::get<Events>(streamed);
    const auto& expected = std::get<Events>(decoded);
    Fuzz::check(events.size() == expected.size(), "both readers read as many events");
    // An event stored without its identifier is given a fresh one each time it is read: such an
    // identifier, and only such, differs between two readings of the same text.
    const auto again = Platform::Json::decode<Events>(Platform::Json::parse(input));
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (again[i].eventID != expected[i].eventID) events[i].eventID = expected[i].eventID;
        Fuzz::check(events[i] == expected[i], "both readers read the same event at " + std::to_string(i));
    }
    return 0;
}
