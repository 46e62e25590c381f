#pragma once

#include "Platform/Foundation/FlatHashIndex.hpp"
#include "ruvuzavoreduvoz/Privacy/Recent.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ruvuzavoreduvoz::Privacy {

// Redacts the texts of one tree walk. It remembers its results for the walk (by input text) and
// shares them with later walks through the cache of recent results (by digest). A walk creates one
// filter at its start and drops it at its end, so raw input texts are held only for one walk; a
// filter is never shared between threads.
//
// The walk's inputs and results are kept in blocks that the filter owns, so that remembering one
// costs no allocation of its own: a filter moves but is not copied.
class Filter {
public:
    using Redactor = std::function<std::string(std::string_view)>;

    // Redacts with `Privacy::redact` and shares results through the process-wide cache.
    Filter();
    // Redacts with `redactor` and shares results through `recent`, which must outlive the filter.
    Filter(SharedRecent& recent, Redactor redactor);
    Filter(Filter&&) noexcept = default;
    Filter& operator=(Filter&&) noexcept = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // The redacted form of `text`. An empty text is returned at once and remembered nowhere.
    std::string redact(std::string_view text);

    // The results of one walk by input text: the entries in the order remembered, and an index of
    // them by each text's hash. Both texts of an entry live in the
    // filter's own blocks, as long as the filter.
    class Values {
    public:
        std::size_t size() const { return entries_.size(); }
        bool empty() const { return entries_.empty(); }
        // The result for `text`; std::out_of_range when there is none.
        std::string_view at(std::string_view text) const;
        // The result for `text`, or none.
        const std::string_view* find(std::string_view text) const;
        // Adds a text that is not there yet.
        void add(std::string_view text, std::string_view result);

        // The hash the entries are found by; the forms below take it computed once by the caller.
        static std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }
        const std::string_view* find(std::string_view text, std::size_t hash) const;
        void add(std::string_view text, std::string_view result, std::size_t hash);

    private:
        struct Entry {
            std::string_view text;
            std::string_view result;
            std::size_t hash;
        };

        std::vector<Entry> entries_;
        Platform::FlatHashIndex index_;
    };

    // The results of this walk so far, by input text.
    const Values& values() const { return values_; }

private:
    // Bytes of one block; a longer text gets a block of its own size.
    static constexpr std::size_t blockSize = 64 * 1024;

    // Remembers `result` for `text` in this walk.
    void remember(std::string_view text, std::size_t hash, std::string_view result);
    // A copy of `text` in the filter's blocks.
    std::string_view keep(std::string_view text);

    SharedRecent* recent_;
    Redactor redactor_;
    Values values_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t room_ = 0;
};

}  // namespace ruvuzavoreduvoz::Privacy
