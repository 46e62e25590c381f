// One stored capture batch read from its JSON text, as the store hands it back: reading never fails
// but with DecodingError, and a batch read is written and read back unchanged, its members in the
// stored order.
#include "FuzzSupport.hpp"

#include "Capture/Records/CaptureBatch.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

#include <string>

using Capture::CaptureBatch;

namespace {

std::optional<CaptureBatch> read(std::string_view text) {
    try {
        return Platform::Json::read<CaptureBatch>(text);
    } catch (const Platform::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<CaptureBatch> batch = read(Fuzz::text(data, size));
    if (!batch) return 0;
    std::string written;
    try {
        written = Platform::Json::write(*batch);
    } catch (const Platform::EncodingError&) {
        return 0;
    }
    Fuzz::check(written.rfind("{\"id\":\"", 0) == 0, "a batch is written with its id first");
    const std::optional<CaptureBatch> back = read(written);
    if (!back) Fuzz::fail("a written batch reads back\n" + written);
    std::string rewritten;
    try {
        rewritten = Platform::Json::write(*back);
    } catch (const Platform::EncodingError& error) {
        Fuzz::fail("a batch read back can be written: " + error.message());
    }
    Fuzz::check(rewritten == written, "a batch read back writes the same bytes");
    return 0;
}
