#pragma once

// Text runs: the text of an element whose text holds its children as U+FFFC (as Gecko gives
// paragraphs, headings, list items and links, with no leaf text objects below them) is presented as
// static texts among its children, each named by a marker and the run's number after the element's
// path. They are never sent to the application. Only the layer's own files include this header.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform::AtspiTextRuns {

inline constexpr std::string_view marker = "/tolvi_text_";
inline constexpr std::string_view objectReplacement = "\xEF\xBF\xBC";

// The run number of a text-run path, and its element's path; none for any other path.
std::optional<std::pair<std::string, std::size_t>> runOf(const std::string& path);

// The pieces of `text` between its U+FFFC, in order: piece i comes before the element's child i.
std::vector<std::string> piecesBetweenObjects(const std::string& text);

}  // namespace Platform::AtspiTextRuns
