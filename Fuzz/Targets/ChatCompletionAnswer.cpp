// A language-model server's answer to a chat completion, read and checked against the schema of a
// cognition: reading never fails but with GenerationError, and an answer that passes holds exactly
// the schema's properties, each of its type, its text among the allowed ones and its number finite.
#include "FuzzSupport.hpp"

#include "Platform/LanguageModel/LanguageModelErrors.hpp"
#include "Platform/LocalModelServer/ChatCompletion.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace {

using Property = Platform::GenerationSchema::Property;

const Platform::GenerationSchema schema{
    .properties = {Property{.name = "demand",
                            .description = "Cognitive demand",
                            .type = Property::Type::string,
                            .anyOf = {"demanding", "shallow", "unknown"}},
                   Property{.name = "confidence", .description = "Confidence from zero to one", .type = Property::Type::number}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::GeneratedContent answer;
    try {
        answer = Platform::ChatCompletion::decodeAnswer(Fuzz::text(data, size), schema);
    } catch (const Platform::GenerationError&) {
        return 0;
    }
    const auto& values = answer.properties();
    Fuzz::check(values.size() == 2, "an answer holds exactly the schema's properties");
    const auto demand = values.find("demand");
    const auto confidence = values.find("confidence");
    Fuzz::check(demand != values.end() && confidence != values.end(), "an answer holds every property");
    const auto* text = std::get_if<std::string>(&demand->second);
    Fuzz::check(text != nullptr && std::find(schema.properties[0].anyOf.begin(), schema.properties[0].anyOf.end(),
                                             *text) != schema.properties[0].anyOf.end(),
                "the demand is one of the allowed texts");
    const auto* number = std::get_if<double>(&confidence->second);
    Fuzz::check(number != nullptr && std::isfinite(*number), "the confidence is a finite number");
    return 0;
}
