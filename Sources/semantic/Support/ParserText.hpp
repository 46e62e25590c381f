#pragma once

// Text helpers that parsers use to shape the texts and keys of their items.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace semantic {

// The text trimmed of white space and line breaks; nothing when it is absent or empty after that.
std::optional<std::string> clean(std::optional<std::string_view> text);

// The longest prefix of `text` of at most `bytes` UTF-8 bytes that ends between two Unicode scalars
// (it may split a grapheme cluster; nothing is added). A limit of zero or less gives the empty text.
std::string bounded(std::string_view text, std::int64_t bytes);

// A short content fingerprint: SHA-256 over each part's UTF-8 byte count (8 bytes, little-endian)
// followed by its bytes; the first 16 digest bytes as 32 lowercase hexadecimal digits.
std::string fingerprint(std::initializer_list<std::string_view> parts);
std::string fingerprint(const std::vector<std::string>& parts);

// A text made fit for an item key: of its first 96 Unicode scalars, ASCII letters and digits are
// kept lowercased, ".", "_" and "-" as they are, and every run of other scalars becomes one "-";
// hyphens at both ends are then removed. "Hello, World! 2024" gives "hello-world-2024".
std::string keyComponent(std::string_view text);

// The value of a decimal integer that fits 64 signed bits: an optional "+" or "-" followed by one or
// more ASCII digits, nothing else; none for any other text.
std::optional<std::int64_t> decimalInteger(std::string_view text);

}  // namespace semantic
