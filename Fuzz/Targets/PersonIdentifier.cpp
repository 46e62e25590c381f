// Person identifiers found in captured text, on any bytes: the canonical forms of an e-mail address
// and a telephone number keep to their limits and are their own canonical forms.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"
#include "semantic/Persons/PersonIdentifier.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::text(data, size);

    if (auto email = semantic::normalizeEmail(input)) {
        Fuzz::check(!email->empty() && email->size() <= 254, "an address has at most 254 bytes");
        Fuzz::check(semantic::normalizeEmail(*email) == email, "an address is its own canonical form");
        const std::size_t at = email->find('@');
        Fuzz::check(at != std::string::npos && email->find('@', at + 1) == std::string::npos,
                    "an address has exactly one \"@\"");
        const std::string_view domain = std::string_view(*email).substr(at + 1);
        Fuzz::check(at > 0 && domain.size() > 2 && domain.front() != '.' && domain.back() != '.' &&
                        domain.find('.') != std::string_view::npos,
                    "an address has a local part and a domain with an inner \".\"");
        for (std::size_t offset = 0; offset < email->size();)
            Fuzz::check(!Platform::Text::isWhiteSpace(Platform::Text::nextScalar(*email, offset)),
                        "an address holds no white space");
    }
    if (auto number = semantic::normalizeE164(input)) {
        Fuzz::check(number->size() >= 9 && number->size() <= 16, "a number has 8 to 15 digits after \"+\"");
        Fuzz::check(semantic::normalizeE164(*number) == number, "a number is its own canonical form");
        Fuzz::check((*number)[0] == '+' && (*number)[1] != '0' &&
                        number->find_first_not_of("0123456789", 1) == std::string::npos,
                    "a number is \"+\" and digits, the first not 0");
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
