#pragma once

#include <string>
#include <string_view>

namespace ruvuzavoreduvoz::Privacy {

// Secrets that web addresses carry in their parameters: password-reset and magic-link tokens,
// authorisation codes and states, session identifiers, signatures, keys. Their values are replaced
// by one fixed marker before an address is kept, so the same address always gives the same kept
// text and everything else of it (scheme, host, path, the other parameters, their order) stays.
struct AddressSecrets {
    // What stands in place of a secret value. Allowed as written in a URL query, so a rewritten
    // address still parses.
    static constexpr std::string_view marker = "REDACTED";

    // Whether a parameter of this name carries a secret. Compared without ASCII case, without the
    // separators "_", "-" and "." and after decoding percent-escapes: "access_token", "accessToken",
    // "Access-Token" and "access%5Ftoken" are one name. The known carriers, and every name that
    // ends in "token", "secret", "password" or "sessionid".
    static bool isSecretName(std::string_view name);

    // `text` with the value of every secret parameter replaced by `marker`. A parameter is a name
    // right after "?", "&" or "#", then "=", then its value up to the next "&", "#", white space,
    // quote or angle bracket. Works on a whole address and on free text that holds addresses; an
    // empty value stays empty and every other byte stays as given.
    static std::string redact(std::string_view text);
};

}  // namespace ruvuzavoreduvoz::Privacy
