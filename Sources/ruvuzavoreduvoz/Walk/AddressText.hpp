#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruvuzavoreduvoz {

// Addresses as the walk reads them from elements and windows.
struct AddressText {
    // Whether `text` is the address of a web page: it parses as a URL whose scheme, lower-cased, is
    // "http" or "https", and whose host holds at least one letter or digit (of any script).
    static bool isWebAddress(std::string_view text);

    // `text` without the password of its user information ("https://user:pw@host/x" gives
    // "https://user@host/x"); every other byte as given. Text that does not parse as a URL, or has
    // no password, is returned unchanged.
    static std::string withoutPassword(std::string_view text);
    static std::optional<std::string> withoutPasswordIfAny(const std::optional<std::string>& text);

    // `text` as an address is kept: without the password of its user information and with the
    // values of its secret parameters replaced by `Privacy::AddressSecrets::marker`.
    static std::string kept(std::string_view text);
    static std::optional<std::string> keptIfAny(const std::optional<std::string>& text);
};

}  // namespace ruvuzavoreduvoz
