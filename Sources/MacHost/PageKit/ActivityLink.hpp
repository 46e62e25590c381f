#pragma once

#include "Domain/Activity.hpp"
#include "Platform/Foundation/AppIdentifiers.hpp"
#include "Platform/Foundation/Url.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The link that reopens an activity where it happened: the page in the browser, the file in the
// code editor, the note, the conversation, the to-do, the track. Only what can be vouched for
// passes: web addresses with a host and no credentials, and links of a few known applications in
// the shape those applications accept, rebuilt from their needed parts alone. Pure functions.
namespace MacHost::ActivityLink {

// The applications whose tasks are web pages.
inline constexpr std::array<std::string_view, 6> browsers{
    Platform::AppIdentifiers::chrome, Platform::AppIdentifiers::safari, Platform::AppIdentifiers::firefox,
    Platform::AppIdentifiers::edge,   Platform::AppIdentifiers::arc,    Platform::AppIdentifiers::brave,
};

bool isBrowser(std::string_view appID);

// The link of `task`, first rule that applies: a browser's task gets the web link of its window's
// address (and nothing else); a document of the code editors or of the notes vault with an absolute
// path gets a link into that application; a task with a reported link gets that link when it is
// one of a known application (`native`); otherwise none.
std::optional<Platform::Url> destination(const Domain::Activity::Task& task);

// `text` as a web link: an http or https address (scheme in any case) with a host and without a
// user name or password, returned as written; none otherwise.
std::optional<Platform::Url> web(const std::optional<std::string>& text);

// `text` as a link into the application `appID`, when it has the shape that application accepts;
// rebuilt from its needed parts alone (a music-player link is kept as written). None for every
// other application, for addresses with credentials, and for any other shape.
std::optional<Platform::Url> native(std::string_view text, std::string_view appID);

}  // namespace MacHost::ActivityLink
