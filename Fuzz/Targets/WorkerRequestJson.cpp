// A model worker's request read from JSON text, as the worker reads its standard input: reading
// never fails but with DecodingError, and what a request is written as reads back unchanged.
#include "FuzzSupport.hpp"

#include "Intelligence/WorkerRequest.hpp"

using Intelligence::WorkerRequest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<WorkerRequest> request = Fuzz::decodeRecord<WorkerRequest>(Fuzz::text(data, size));
    if (!request) return 0;
    const std::optional<WorkerRequest> written = Fuzz::roundTrip(*request);
    if (!written) return 0;
    const std::optional<WorkerRequest> again = Fuzz::roundTrip(*written);
    Fuzz::check(again && *again == *written, "a written request reads back as it was written");
    return 0;
}
