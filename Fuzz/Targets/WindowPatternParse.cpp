// Window rules ("application :: title" or a plain title) on any bytes: a pattern has a non-empty
// part, is lower-case and trimmed, reads back from its own text, and matches the window it names.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Privacy/WindowPattern.hpp"

#include <string>
#include <vector>

using ruvuzavoreduvoz::WindowPattern;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::text(data, size);
    const std::optional<WindowPattern> pattern = WindowPattern::parse(input);
    if (!pattern) return 0;

    if (pattern->app) {
        Fuzz::check(!pattern->app->empty(), "an application part is never empty");
        Fuzz::check(Platform::Text::trim(*pattern->app) == *pattern->app, "an application part is trimmed");
    } else {
        Fuzz::check(!pattern->title.empty(), "a pattern without an application has a title");
    }
    Fuzz::check(Platform::Text::trim(pattern->title) == pattern->title, "a title part is trimmed");

    // Written back as "app :: title", or ":: title" for a title alone (which may hold "::" itself).
    const std::string written = pattern->app ? *pattern->app + " :: " + pattern->title : ":: " + pattern->title;
    Fuzz::check(WindowPattern::parse(written) == pattern, "a pattern reads back from its own text");

    const std::string& app = pattern->app ? *pattern->app : std::string();
    Fuzz::check(pattern->matches(app.empty() ? pattern->title : app, pattern->title),
                "a pattern matches the window it names");
    Fuzz::check(WindowPattern::includes({*pattern}, app.empty() ? pattern->title : app, pattern->title),
                "a list of one pattern includes the window it names");
    (void)WindowPattern::parseAll({std::string(input), written, std::string()});
    return 0;
}
