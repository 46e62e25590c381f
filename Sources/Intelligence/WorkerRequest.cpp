#include "Intelligence/WorkerRequest.hpp"

#include "Platform/Foundation/Json.hpp"

namespace Intelligence {

namespace {

using Domain::FocusInput;
namespace Json = Platform::Json;

nlohmann::json operationJson(const WorkerRequest::Operation& operation) {
    if (const auto* cognition = std::get_if<WorkerRequest::Cognition>(&operation))
        return Json::enumCase("cognition", cognition->input);
    const auto& relation = std::get<WorkerRequest::Relation>(operation);
    return Json::enumCase("relation", relation.anchor, relation.current);
}

WorkerRequest::Operation readOperation(const nlohmann::json& json) {
    const Json::Case c = Json::readCase(json, {"cognition", "relation"});
    if (c.name() == "cognition") return WorkerRequest::Cognition{c.value<FocusInput>(0)};
    return WorkerRequest::Relation{c.value<FocusInput::Context>(0), c.value<FocusInput::Context>(1)};
}

}  // namespace

nlohmann::json WorkerRequest::toJson() const {
    nlohmann::json json = Json::object();
    Json::set(json, "language", language);
    Json::set(json, "operation", operationJson(operation));
    return json;
}

WorkerRequest WorkerRequest::fromJson(const nlohmann::json& json) {
    WorkerRequest request;
    request.language = Json::required<Localization::Language>(json, "language");
    const nlohmann::json* operation = Json::detail::member(json, "operation");
    if (operation == nullptr) Json::detail::throwKeyNotFound("operation");
    if (operation->is_null()) Json::detail::throwValueNotFound("operation");
    request.operation = Json::detail::withinKey("operation", [&] { return readOperation(*operation); });
    return request;
}

}  // namespace Intelligence
