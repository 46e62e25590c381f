#pragma once

// Whether a value has a JSON form, found without writing it.

#include "Platform/Foundation/JsonWriter.hpp"

namespace Platform::Json {

namespace detail {
// Makes the next Writer constructed on this thread a checking one: it fails where writing would
// fail and writes no text.
void checkNextWriter();
}  // namespace detail

// Fails as Json::write(value) would fail (a non-finite number, an enumeration value without text,
// keys out of order), without building the text: for callers that only need to know that the
// value has a JSON form.
template <class T>
void check(const T& value) {
    detail::checkNextWriter();
    Writer writer;
    writer.value(value);
    (void)writer.take();
}

}  // namespace Platform::Json
