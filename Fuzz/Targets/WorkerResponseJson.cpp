// A model worker's answer read from JSON text, as the application reads the worker's standard
// output: reading never fails but with DecodingError, and what an answer is written as reads back
// unchanged.
#include "FuzzSupport.hpp"

#include "Intelligence/WorkerResponse.hpp"

using Intelligence::WorkerResponse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<WorkerResponse> response = Fuzz::decodeRecord<WorkerResponse>(Fuzz::text(data, size));
    if (!response) return 0;
    const std::optional<WorkerResponse> written = Fuzz::roundTrip(*response);
    if (!written) return 0;
    const std::optional<WorkerResponse> again = Fuzz::roundTrip(*written);
    Fuzz::check(again && *again == *written, "a written answer reads back as it was written");
    return 0;
}
