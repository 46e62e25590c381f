#pragma once

// The names of the sites behind browser addresses and window titles.

#include <optional>
#include <string>
#include <string_view>

namespace semantic::Website {

// The display name of a known site, when the address's canonical host is one of the site's hosts
// exactly; none for other hosts and for refused addresses.
std::optional<std::string> name(std::optional<std::string_view> address);

// The display name, else the canonical host without a leading "www."; none for a refused address.
std::optional<std::string> source(std::optional<std::string_view> address);

// "哔哩哔哩" for the title of a Chrome window showing a Bilibili page (with Chrome's audio and memory
// notes and a profile suffix, each optional); none otherwise.
std::optional<std::string> windowSource(std::string_view title);

}  // namespace semantic::Website
