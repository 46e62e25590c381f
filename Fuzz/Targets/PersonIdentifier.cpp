// Person identifiers found in captured text, on any bytes: the canonical forms of an e-mail address
// and a telephone number keep to their limits and are their own canonical forms.
#include "FuzzSupport.hpp"

#include "semantic/Persons/PersonIdentifier.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::text(data, size);

    if (auto email = semantic::normalizeEmail(input)) {
        Fuzz::check(!email->empty() && email->size() <= 254, "an address has at most 254 bytes");
        Fuzz::check(semantic::normalizeEmail(*email) == email, "an address is its own canonical form");
    }
    if (auto number = semantic::normalizeE164(input)) {
        Fuzz::check(number->size() >= 9 && number->size() <= 16, "a number has 8 to 15 digits after \"+\"");
        Fuzz::check(semantic::normalizeE164(*number) == number, "a number is its own canonical form");
    }
    const std::size_t split = input.find('\n');
    if (split != std::string_view::npos) {
        if (auto native = semantic::PersonIdentifier::native(input.substr(0, split), input.substr(split + 1))) {
            Fuzz::check(!native->source().empty() && native->source().size() <= 64, "a source has 1 to 64 bytes");
            Fuzz::check(!native->value().empty() && native->value().size() <= 256, "a value has 1 to 256 bytes");
            Fuzz::check(semantic::PersonIdentifier::native(native->source(), native->value()) == native,
                        "a native identifier is its own canonical form");
        }
    }
    return 0;
}
