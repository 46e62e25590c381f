#pragma once

// A language bound for one piece of asynchronous work, ahead of the preference: the activity pages
// render a page in a particular language with it.
//
//   auto rendering = Localization::override.withValue(Language::japanese, renderPage(day));
//   co_await std::move(rendering);  // renderPage, and everything it awaits or spawns, is in Japanese
//
// It holds for the work run under `withValue` and for the tasks that work starts; every other task
// and every plain thread keeps its own (absent unless bound). No lock is involved.

#include "Localization/Language.hpp"
#include "Platform/Concurrency/TaskLocal.hpp"

#include <optional>

namespace Localization {

inline const Platform::TaskLocal<std::optional<Language>> override{std::nullopt};

}  // namespace Localization
