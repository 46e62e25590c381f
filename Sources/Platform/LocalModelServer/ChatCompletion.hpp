#pragma once

// The documents of an OpenAI-compatible chat-completion server, and what its answers mean for the
// language-model layer. Plain text in, plain values or errors out: no transfer happens here.

#include "Platform/LanguageModel/GeneratedContent.hpp"
#include "Platform/LanguageModel/GenerationSchema.hpp"

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace Platform::ChatCompletion {

// The most bytes of an answer body taken from the server; a longer answer is refused.
inline constexpr std::size_t largestAnswer = 1'048'576;

// The schema as JSON Schema: {"type":"object", "description" when present, "properties" in the
// schema's order (servers generate in that order), each with "type", "description" when present
// and "enum" for its allowed texts, "required" naming every property, "additionalProperties":
// false}.
std::string jsonSchema(const GenerationSchema& schema);

// What one completion asks for; it refers to the caller's texts and schema, which it must not
// outlive.
struct Request {
    std::string_view model{};
    std::string_view instructions{};
    std::string_view prompt{};
    const GenerationSchema& schema;
    bool includeSchemaInPrompt = false;
    GenerationOptions options{};
};

// The body of POST <base>/chat/completions: the model, a system message with the instructions
// (followed by a blank line and the JSON Schema when it is to be included), a user message with the
// prompt, "temperature" (0 for greedy sampling without one) and "max_tokens" when set, and a strict
// "json_schema" response format. Fails with EncodingError for a non-finite temperature.
std::string requestBody(const Request& request);

// The request body around its prompt, written once for the many requests that differ only in
// their prompts (the same model, instructions, schema and options): body(prompt) gives the bytes
// of requestBody for that prompt, with only the prompt written afresh. It keeps copies of what it
// was made from.
class RequestFrame {
public:
    // The frame of `request`, whose prompt it ignores. Fails as requestBody does.
    explicit RequestFrame(const Request& request);

    // Whether `request` differs from the one the frame was made from in its prompt at most.
    bool fits(const Request& request) const;

    // The body of the request with `prompt`.
    std::string body(std::string_view prompt) const;

private:
    std::string model_;
    std::string instructions_;
    GenerationSchema schema_;
    bool includeSchemaInPrompt_;
    GenerationOptions options_;
    std::string head_;  // the body up to the user message's content
    std::string tail_;  // the body after it
};

// The answer of a completion with status 200: choices[0].message.content read as JSON and checked
// against `schema`: an object with exactly its properties, each of its type, texts among the
// allowed ones. Fails with GenerationError: refusal when the message holds a refusal,
// decodingFailure for anything else that does not fit.
GeneratedContent decodeAnswer(std::string_view body, const GenerationSchema& schema);

// How a transfer ended when it delivered no complete HTTP answer.
enum class TransferFailure { none, notConnected, dropped, timedOut, tooLarge, cancelled, other };

// The error of a completion that did not answer with status 200: 429 rateLimited; 400 naming the
// context exceededContextWindowSize; 503 and a transfer that did not connect or was dropped
// assetsUnavailable; a transfer past its time LanguageModelError timeout; an answer over
// largestAnswer decodingFailure; any other status or failure GenerationError other.
std::exception_ptr failure(TransferFailure transfer, long status, std::string_view body);

// Whether the body of GET <base>/models ({"data": [{"id": ...}, ...]}) lists `model`.
bool listsModel(std::string_view body, std::string_view model);

}  // namespace Platform::ChatCompletion
