#include "Intelligence/AppleIntelligence.hpp"

#include "Intelligence/ModelError.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/Text.hpp"

#include <cmath>

namespace Intelligence {

namespace {

using Domain::Cognition;
using Domain::FocusInput;
using Domain::Relation;
using Platform::GenerationSchema;
using Platform::LanguageModel;
using Property = GenerationSchema::Property;

constexpr std::string_view truncationMarker = " [truncated]";

std::string cut(std::string_view text, std::size_t limit) {
    if (Platform::Text::graphemeCount(text) <= limit) return std::string(text);
    std::string result(Platform::Text::graphemePrefix(text, limit));
    result += truncationMarker;
    return result;
}

void writeMaterial(Platform::Json::Writer& writer, const AppleIntelligence::Material& material) {
    writer.startObjectInWrittenOrder();
    writer.set("app", material.app);
    writer.set("title", material.title);
    writer.set("content", material.content);
    writer.set("interactions", material.interactions);
    writer.endObject();
}

std::string checkedPrompt(Platform::Json::Writer& writer) {
    std::string text = writer.take();
    if (text.size() > AppleIntelligence::promptBudget)
        throw ModelError::invalidResponse("Assessment material exceeds budget");
    return text;
}

bool validConfidence(double confidence) { return confidence >= 0 && confidence <= 1; }

}  // namespace

GenerationSchema AppleIntelligence::demandSchema() {
    return GenerationSchema{
        .properties =
            {
                Property{.name = "demand",
                         .description = "Cognitive demand",
                         .type = Property::Type::string,
                         .anyOf = {"demanding", "shallow", "unknown"}},
                Property{.name = "confidence",
                         .description = "Confidence from zero to one",
                         .type = Property::Type::number},
            },
    };
}

GenerationSchema AppleIntelligence::relationSchema() {
    return GenerationSchema{
        .properties =
            {
                Property{.name = "classification",
                         .description = "Relation to anchor",
                         .type = Property::Type::string,
                         .anyOf = {"related", "unrelated"}},
                Property{.name = "confidence",
                         .description = "Confidence in the chosen classification, from zero to one",
                         .type = Property::Type::number},
            },
    };
}

Platform::GenerationOptions AppleIntelligence::generationOptions() {
    return Platform::GenerationOptions{.temperature = 0.0, .maximumResponseTokens = 80};
}

AppleIntelligence::Material AppleIntelligence::Material::of(const FocusInput::Context& context) {
    Material material{
        .app = cut(context.app, 80),
        .title = cut(context.title, 120),
        .content = cut(context.excerpt, 400),
        .interactions = {},
    };
    const std::size_t first = context.interactions.size() > 2 ? context.interactions.size() - 2 : 0;
    for (std::size_t i = first; i < context.interactions.size(); ++i)
        material.interactions.push_back(cut(context.interactions[i], 120));
    return material;
}

std::string AppleIntelligence::promptText(const std::vector<Material>& materials) {
    Platform::Json::Writer writer;
    writer.startArray();
    for (const Material& material : materials) writeMaterial(writer, material);
    writer.endArray();
    return checkedPrompt(writer);
}

std::string AppleIntelligence::promptText(const Comparison& comparison) {
    Platform::Json::Writer writer;
    writer.startObjectInWrittenOrder();
    writer.key("anchor");
    writeMaterial(writer, comparison.anchor);
    writer.key("current");
    writeMaterial(writer, comparison.current);
    writer.endObject();
    return checkedPrompt(writer);
}

AppleIntelligence::AppleIntelligence(std::shared_ptr<LanguageModel> model) : model_(std::move(model)) {}

std::optional<ModelAvailabilityIssue> AppleIntelligence::availabilityIssue() const {
    switch (model_->availability()) {
        case LanguageModel::Availability::available: return std::nullopt;
        case LanguageModel::Availability::deviceNotEligible: return ModelAvailabilityIssue::notEligible;
        case LanguageModel::Availability::notEnabled: return ModelAvailabilityIssue::notEnabled;
        case LanguageModel::Availability::modelNotReady: return ModelAvailabilityIssue::notReady;
        case LanguageModel::Availability::other: break;
    }
    return ModelAvailabilityIssue::unknown;
}

std::optional<std::string> AppleIntelligence::unavailableReason() const {
    if (const auto issue = availabilityIssue()) return message(*issue);
    return std::nullopt;
}

void AppleIntelligence::requireAvailability() const {
    switch (model_->availability()) {
        case LanguageModel::Availability::available: return;
        case LanguageModel::Availability::deviceNotEligible: throw ModelFailure({.cause = "deviceNotEligible"});
        case LanguageModel::Availability::notEnabled:
            throw ModelFailure({.cause = "notEnabled", .userMessage = message(ModelAvailabilityIssue::notEnabled)});
        case LanguageModel::Availability::modelNotReady: throw ModelFailure({.cause = "modelNotReady"});
        case LanguageModel::Availability::other: break;
    }
    throw ModelFailure({.cause = "unavailable"});
}

Platform::Awaitable<Cognition> AppleIntelligence::cognition(FocusInput request) {
    bool usable = false;
    for (const auto& context : request.contexts) usable = usable || (!context.excerpt.empty() && !context.gap);
    if (!usable) co_return Cognition{.demand = Cognition::Demand::unknown, .confidence = 0};

    requireAvailability();
    std::vector<Material> materials;
    materials.reserve(request.contexts.size());
    for (const auto& context : request.contexts) materials.push_back(Material::of(context));
    std::string prompt = promptText(materials);

    auto session = model_->openSession(std::string(cognitionInstructions));
    auto responding = session->respond(std::move(prompt), demandSchema(), true, generationOptions());
    const Platform::GeneratedContent answer = co_await std::move(responding);

    const std::optional<Cognition::Demand> demand = Domain::cognitionDemand(answer.text("demand"));
    const double confidence = answer.number("confidence");
    if (!demand || !validConfidence(confidence)) throw ModelError::invalidResponse("Invalid cognition");
    co_return Cognition{.demand = *demand, .confidence = confidence};
}

Platform::Awaitable<Relation> AppleIntelligence::relation(FocusInput::Context anchor, FocusInput::Context current) {
    requireAvailability();
    std::string prompt = promptText(Comparison{.anchor = Material::of(anchor), .current = Material::of(current)});

    auto session = model_->openSession(std::string(relationInstructions));
    auto responding = session->respond(std::move(prompt), relationSchema(), true, generationOptions());
    const Platform::GeneratedContent answer = co_await std::move(responding);

    const std::string& classification = answer.text("classification");
    if (classification != "related" && classification != "unrelated")
        throw ModelError::invalidResponse("Invalid relation classification");
    const double confidence = answer.number("confidence");
    if (!validConfidence(confidence)) throw ModelError::invalidResponse("Invalid relation confidence");
    co_return Relation{.related = classification == "related", .confidence = confidence};
}

}  // namespace Intelligence
