#include "Platform/LocalModelServer/ChatCompletion.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

#include <algorithm>
#include <cmath>
#include <map>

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

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

}  // namespace

std::string jsonSchema(const GenerationSchema& schema) {
    Json::Writer writer;
    writeSchema(writer, schema);
    return writer.take();
}

std::string requestBody(const Request& request) {
    std::string system(request.instructions);
    if (request.includeSchemaInPrompt) system += "\n\n" + jsonSchema(request.schema);

    Json::Writer writer;
    writer.startObjectInWrittenOrder();
    writer.key("model");
    writer.string(request.model);
    writer.key("messages");
    writer.startArray();
    const std::pair<const char*, std::string_view> messages[] = {{"system", system}, {"user", request.prompt}};
    for (const auto& [role, content] : messages) {
        writer.startObjectInWrittenOrder();
        writer.set("role", role);
        writer.key("content");
        writer.string(content);
        writer.endObject();
    }
    writer.endArray();
    if (request.options.temperature) {
        writer.set("temperature", *request.options.temperature);
    } else if (request.options.sampling == GenerationOptions::Sampling::greedy) {
        writer.set("temperature", 0.0);
    }
    if (request.options.maximumResponseTokens) writer.set("max_tokens", *request.options.maximumResponseTokens);
    writer.key("response_format");
    writer.startObjectInWrittenOrder();
    writer.set("type", "json_schema");
    writer.key("json_schema");
    writer.startObjectInWrittenOrder();
    writer.set("name", "answer");
    writer.set("strict", true);
    writer.key("schema");
    writeSchema(writer, request.schema);
    writer.endObject();
    writer.endObject();
    writer.endObject();
    return writer.take();
}

GeneratedContent decodeAnswer(std::string_view body, const GenerationSchema& schema) {
    nlohmann::json document;
    try {
        document = Json::parse(body);
    } catch (const Error&) {
        notFitting("The server's answer is not JSON");
    }
    const nlohmann::json* message = nullptr;
    if (document.is_object()) {
        const auto choices = document.find("choices");
        if (choices != document.end() && choices->is_array() && !choices->empty() && choices->front().is_object()) {
            const auto found = choices->front().find("message");
            if (found != choices->front().end() && found->is_object()) message = &*found;
        }
    }
    if (message == nullptr) notFitting("The server's answer has no message");
    if (const auto refusal = message->find("refusal"); refusal != message->end() && refusal->is_string())
        throw GenerationError(GenerationErrorCase::refusal);
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string()) notFitting("The server's message has no content");

    nlohmann::json answer;
    try {
        answer = Json::parse(content->get_ref<const std::string&>());
    } catch (const Error&) {
        notFitting("The model's answer is not JSON");
    }
    if (!answer.is_object()) notFitting("The model's answer is not an object");
    if (answer.size() != schema.properties.size()) notFitting("The model's answer has other properties than asked");

    std::map<std::string, GeneratedContent::Value, std::less<>> values;
    for (const auto& property : schema.properties) {
        const auto found = answer.find(property.name);
        if (found == answer.end()) notFitting("The model's answer lacks \"" + property.name + "\"");
        if (property.type == GenerationSchema::Property::Type::string) {
            if (!found->is_string()) notFitting("\"" + property.name + "\" is not a text");
            const auto& text = found->get_ref<const std::string&>();
            if (!property.anyOf.empty() && std::find(property.anyOf.begin(), property.anyOf.end(), text) == property.anyOf.end())
                notFitting("\"" + property.name + "\" is none of the allowed texts");
            values.emplace(property.name, text);
        } else {
            if (!found->is_number()) notFitting("\"" + property.name + "\" is not a number");
            const double number = found->get<double>();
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
            if (lowered(body).find("context") != std::string::npos)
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
