#include "Platform/LocalModelServer/ChatCompletion.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Platform::ChatCompletion {

namespace {

void writeSchema(Json::Writer& writer, const GenerationSchema& schema) {
    writer.startObjectInWrittenOrder();
    writer.set("type", "object");
    writer.setOptional("description", schema.description);
    writer.key("properties");
    writer.startObjectInWrittenOrder();
    for (const auto& property : schema.properties) {
        writer.key(property.name);
        writer.startObjectInWrittenOrder();
        writer.set("type", property.type == GenerationSchema::Property::Type::string ? "string" : "number");
        writer.setOptional("description", property.description);
        if (!property.anyOf.empty()) writer.set("enum", property.anyOf);
        writer.endObject();
    }
    writer.endObject();
    writer.key("required");
    writer.startArray();
    for (const auto& property : schema.properties) writer.string(property.name);
    writer.endArray();
    writer.set("additionalProperties", false);
    writer.endObject();
}

[[noreturn]] void notFitting(const std::string& detail) {
    throw GenerationError(GenerationErrorCase::decodingFailure, detail);
}

}  // namespace

std::string jsonSchema(const GenerationSchema& schema) {
    Json::Writer writer;
    writeSchema(writer, schema);
    return writer.take();
}

std::string requestBody(const Request& request) { return RequestFrame(request).body(request.prompt); }

// The body's structure is written here as it stands; every value in it goes through the JSON writer,
// so texts are escaped and numbers written as everywhere else.
RequestFrame::RequestFrame(const Request& request)
    : model_(request.model),
      instructions_(request.instructions),
      schema_(request.schema),
      includeSchemaInPrompt_(request.includeSchemaInPrompt),
      options_(request.options) {
    const std::string schema = jsonSchema(schema_);
    std::string system(instructions_);
    if (includeSchemaInPrompt_) {
        system += "\n\n";
        system += schema;
    }
    head_ = R"({"model":)" + Json::write(std::string_view(model_)) + R"(,"messages":[{"role":"system","content":)" +
            Json::write(std::string_view(system)) + R"(},{"role":"user","content":)";

    tail_ = "}]";
    std::optional<double> temperature = options_.temperature;
    if (!temperature && options_.sampling == GenerationOptions::Sampling::greedy) temperature = 0.0;
    if (temperature) {
        try {
            tail_ += R"(,"temperature":)" + Json::write(*temperature);
        } catch (const EncodingError& error) {
            throw error.within(CodingPath("temperature"));
        }
    }
    if (options_.maximumResponseTokens) tail_ += R"(,"max_tokens":)" + Json::write(*options_.maximumResponseTokens);
    tail_ += R"(,"response_format":{"type":"json_schema","json_schema":{"name":"answer","strict":true,"schema":)";
    tail_ += schema;
    tail_ += "}}}";
}

bool RequestFrame::fits(const Request& request) const {
    return request.model == model_ && request.instructions == instructions_ &&
           request.includeSchemaInPrompt == includeSchemaInPrompt_ && request.options == options_ && request.schema == schema_;
}

std::string RequestFrame::body(std::string_view prompt) const {
    const std::string content = Json::write(prompt);
    std::string body;
    body.reserve(head_.size() + content.size() + tail_.size());
    body += head_;
    body += content;
    body += tail_;
    return body;
}

namespace {

// What the answer needs of a choice's message: a refusal, and the content when it is a text.
struct Message {
    bool refused = false;
    std::optional<std::string> content;

    // A member of another type counts as absent.
    static Message readJson(Json::Reader& reader) {
        auto members = reader.object();
        Message message;
        try {
            message.content = members.optional<std::string>("content");
        } catch (const DecodingError&) {
        }
        try {
            message.refused = members.optional<std::string>("refusal").has_value();
        } catch (const DecodingError&) {
        }
        return message;
    }
};

// A choice of the answer: its message, none when it has no message object or is no object itself.
struct Choice {
    std::optional<Message> message;

    static Choice readJson(Json::Reader& reader) {
        Choice choice;
        try {
            auto members = reader.object();
            choice.message = members.optional<Message>("message");
        } catch (const DecodingError&) {
        }
        return choice;
    }
};

// The message of the answer's first choice, none when there is none.
std::optional<Message> firstMessage(std::string_view body) {
    std::optional<Json::Reader> reader;
    try {
        reader.emplace(body);
    } catch (const DecodingError&) {
        notFitting("The server's answer is not JSON");
    }
    try {
        auto members = reader->object();
        auto choices = members.optional<std::vector<Choice>>("choices");
        if (choices && !choices->empty()) return std::move(choices->front().message);
    } catch (const DecodingError&) {
    }
    return std::nullopt;
}

}  // namespace

GeneratedContent decodeAnswer(std::string_view body, const GenerationSchema& schema) {
    const std::optional<Message> message = firstMessage(body);
    if (!message) notFitting("The server's answer has no message");
    if (message->refused) throw GenerationError(GenerationErrorCase::refusal);
    if (!message->content) notFitting("The server's message has no content");

    std::optional<Json::Reader> reader;
    try {
        reader.emplace(*message->content);
    } catch (const DecodingError&) {
        notFitting("The model's answer is not JSON");
    }
    std::optional<Json::Reader::Object> answer;
    try {
        answer.emplace(reader->object());
    } catch (const DecodingError&) {
        notFitting("The model's answer is not an object");
    }
    if (answer->size() != schema.properties.size()) notFitting("The model's answer has other properties than asked");

    std::map<std::string, GeneratedContent::Value, std::less<>> values;
    for (const auto& property : schema.properties) {
        if (!answer->contains(property.name)) notFitting("The model's answer lacks \"" + property.name + "\"");
        if (property.type == GenerationSchema::Property::Type::string) {
            std::string text;
            try {
                text = answer->required<std::string>(property.name);
            } catch (const DecodingError&) {
                notFitting("\"" + property.name + "\" is not a text");
            }
            if (!property.anyOf.empty() && std::find(property.anyOf.begin(), property.anyOf.end(), text) == property.anyOf.end())
                notFitting("\"" + property.name + "\" is none of the allowed texts");
            values.emplace(property.name, std::move(text));
        } else {
            double number = 0;
            try {
                number = answer->required<double>(property.name);
            } catch (const DecodingError&) {
                notFitting("\"" + property.name + "\" is not a number");
            }
            if (!std::isfinite(number)) notFitting("\"" + property.name + "\" is not finite");
            values.emplace(property.name, number);
        }
    }
    return GeneratedContent(std::move(values));
}

std::exception_ptr failure(TransferFailure transfer, long status, std::string_view body) {
    switch (transfer) {
        case TransferFailure::none: break;
        case TransferFailure::notConnected:
        case TransferFailure::dropped:
            return std::make_exception_ptr(GenerationError(GenerationErrorCase::assetsUnavailable, "No answer from the language-model server"));
        case TransferFailure::timedOut:
            return std::make_exception_ptr(LanguageModelError(LanguageModelErrorCase::timeout));
        case TransferFailure::tooLarge:
            return std::make_exception_ptr(GenerationError(GenerationErrorCase::decodingFailure, "The server's answer is too long"));
        case TransferFailure::cancelled:
        case TransferFailure::other:
            return std::make_exception_ptr(GenerationError(GenerationErrorCase::other, "The transfer failed"));
    }
    switch (status) {
        case 429: return std::make_exception_ptr(GenerationError(GenerationErrorCase::rateLimited));
        case 503: return std::make_exception_ptr(GenerationError(GenerationErrorCase::assetsUnavailable, "The model is not ready"));
        case 400:
            if (Text::asciiLowercased(body).find("context") != std::string::npos)
                return std::make_exception_ptr(GenerationError(GenerationErrorCase::exceededContextWindowSize));
            break;
        default: break;
    }
    return std::make_exception_ptr(GenerationError(GenerationErrorCase::other, "HTTP status " + std::to_string(status)));
}

bool listsModel(std::string_view body, std::string_view model) {
    nlohmann::json document;
    try {
        document = Json::parse(body);
    } catch (const Error&) {
        return false;
    }
    if (!document.is_object()) return false;
    const auto data = document.find("data");
    if (data == document.end() || !data->is_array()) return false;
    return std::any_of(data->begin(), data->end(), [&](const nlohmann::json& entry) {
        if (!entry.is_object()) return false;
        const auto id = entry.find("id");
        return id != entry.end() && id->is_string() && id->get_ref<const std::string&>() == model;
    });
}

}  // namespace Platform::ChatCompletion
