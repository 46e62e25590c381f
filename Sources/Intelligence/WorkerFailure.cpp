#include "Intelligence/WorkerFailure.hpp"

#include "Localization/Localized.hpp"
#include "Platform/Foundation/Json.hpp"

#include <string_view>

namespace Intelligence {

namespace {

using Platform::Json::Case;
using Platform::Json::enumCase;
using Platform::Json::readCase;
using Identities = std::vector<Domain::ErrorIdentity>;

// Added around the decoding reason in every language.
constexpr std::string_view openingParenthesis = "\uFF08";
constexpr std::string_view closingParenthesis = "\uFF09";

}  // namespace

// ---- Decoding ----

std::string WorkerFailure::Decoding::name() const {
    switch (kind_) {
        case Kind::typeMismatch: return "typeMismatch";
        case Kind::missingField: return "missingField";
        case Kind::missingValue: return "missingValue";
        case Kind::corrupted: return "corrupted";
        case Kind::unknown: return "unknown:" + Domain::ErrorIdentity::text(identities_);
    }
    return {};
}

std::string WorkerFailure::Decoding::reason() const {
    using Localization::localized;
    switch (kind_) {
        case Kind::typeMismatch: return localized("数据类型不匹配");
        case Kind::missingField: return localized("数据缺少必需字段");
        case Kind::missingValue: return localized("数据缺少必需值");
        case Kind::corrupted: return localized("数据损坏或格式无效");
        case Kind::unknown: return localized("未分类错误（%@）", Domain::ErrorIdentity::text(identities_));
    }
    return {};
}

nlohmann::json WorkerFailure::Decoding::toJson() const {
    switch (kind_) {
        case Kind::typeMismatch: return enumCase("typeMismatch");
        case Kind::missingField: return enumCase("missingField");
        case Kind::missingValue: return enumCase("missingValue");
        case Kind::corrupted: return enumCase("corrupted");
        case Kind::unknown: return enumCase("unknown", identities_);
    }
    return {};
}

WorkerFailure::Decoding WorkerFailure::Decoding::fromJson(const nlohmann::json& json) {
    const Case c = readCase(json, {"typeMismatch", "missingField", "missingValue", "corrupted", "unknown"});
    if (c.name() == "typeMismatch") return typeMismatch();
    if (c.name() == "missingField") return missingField();
    if (c.name() == "missingValue") return missingValue();
    if (c.name() == "corrupted") return corrupted();
    return unknown(c.value<Identities>(0));
}

// ---- WorkerFailure ----

WorkerFailure WorkerFailure::launch(Identities identities) {
    WorkerFailure failure(Kind::launch);
    failure.identities_ = std::move(identities);
    return failure;
}

WorkerFailure WorkerFailure::communication(Identities identities) {
    WorkerFailure failure(Kind::communication);
    failure.identities_ = std::move(identities);
    return failure;
}

WorkerFailure WorkerFailure::exit(std::int32_t status) {
    WorkerFailure failure(Kind::exit);
    failure.number_ = status;
    return failure;
}

WorkerFailure WorkerFailure::signal(std::int32_t number) {
    WorkerFailure failure(Kind::signal);
    failure.number_ = number;
    return failure;
}

WorkerFailure WorkerFailure::request(Decoding decoding) {
    WorkerFailure failure(Kind::request);
    failure.decoding_ = std::move(decoding);
    return failure;
}

WorkerFailure WorkerFailure::response(Decoding decoding) {
    WorkerFailure failure(Kind::response);
    failure.decoding_ = std::move(decoding);
    return failure;
}

std::int64_t WorkerFailure::code() const {
    switch (kind_) {
        case Kind::launch: return 0;
        case Kind::communication: return 1;
        case Kind::exit: return 2;
        case Kind::signal: return 3;
        case Kind::request: return 4;
        case Kind::response: return 5;
        case Kind::missing: return 6;
        case Kind::unexpectedOperation: return 7;
        case Kind::requestTooLarge: return 8;
        case Kind::responseTooLarge: return 9;
    }
    return 0;
}

std::string WorkerFailure::name() const {
    switch (kind_) {
        case Kind::missing: return "worker.missing";
        case Kind::launch: return "worker.launch:" + Domain::ErrorIdentity::text(identities_);
        case Kind::communication: return "worker.communication:" + Domain::ErrorIdentity::text(identities_);
        case Kind::exit: return "worker.exit." + std::to_string(number_);
        case Kind::signal: return "worker.signal." + std::to_string(number_);
        case Kind::request: return "worker.request." + decoding_.name();
        case Kind::response: return "worker.response." + decoding_.name();
        case Kind::unexpectedOperation: return "worker.unexpectedOperation";
        case Kind::requestTooLarge: return "worker.requestTooLarge";
        case Kind::responseTooLarge: return "worker.responseTooLarge";
    }
    return {};
}

std::string WorkerFailure::reason() const {
    using Localization::localized;
    auto withDecoding = [&](std::string text) {
        text.append(openingParenthesis);
        text.append(decoding_.reason());
        text.append(closingParenthesis);
        return text;
    };
    switch (kind_) {
        case Kind::missing: return localized("模型辅助进程不存在");
        case Kind::launch: return localized("模型辅助进程启动失败（%@）", Domain::ErrorIdentity::text(identities_));
        case Kind::communication:
            return localized("模型辅助进程通信失败（%@）", Domain::ErrorIdentity::text(identities_));
        case Kind::exit: return localized("模型辅助进程异常退出（代码 %@）", std::to_string(number_));
        case Kind::signal: return localized("模型辅助进程被信号终止（%@）", std::to_string(number_));
        case Kind::request: return withDecoding(localized("模型辅助进程收到的数据无效"));
        case Kind::response: return withDecoding(localized("模型辅助进程返回的数据无效"));
        case Kind::unexpectedOperation: return localized("模型辅助进程返回了错误的操作类型");
        case Kind::requestTooLarge: return localized("发送给模型辅助进程的数据过大");
        case Kind::responseTooLarge: return localized("模型辅助进程返回的数据过大");
    }
    return {};
}

nlohmann::json WorkerFailure::toJson() const {
    switch (kind_) {
        case Kind::missing: return enumCase("missing");
        case Kind::launch: return enumCase("launch", identities_);
        case Kind::communication: return enumCase("communication", identities_);
        case Kind::exit: return enumCase("exit", number_);
        case Kind::signal: return enumCase("signal", number_);
        case Kind::request: return enumCase("request", decoding_);
        case Kind::response: return enumCase("response", decoding_);
        case Kind::unexpectedOperation: return enumCase("unexpectedOperation");
        case Kind::requestTooLarge: return enumCase("requestTooLarge");
        case Kind::responseTooLarge: return enumCase("responseTooLarge");
    }
    return {};
}

WorkerFailure WorkerFailure::fromJson(const nlohmann::json& json) {
    const Case c = readCase(json, {"missing", "launch", "communication", "exit", "signal", "request", "response",
                                   "unexpectedOperation", "requestTooLarge", "responseTooLarge"});
    const std::string& name = c.name();
    if (name == "missing") return missing();
    if (name == "launch") return launch(c.value<Identities>(0));
    if (name == "communication") return communication(c.value<Identities>(0));
    if (name == "exit") return exit(c.value<std::int32_t>(0));
    if (name == "signal") return signal(c.value<std::int32_t>(0));
    if (name == "request") return request(c.value<Decoding>(0));
    if (name == "response") return response(c.value<Decoding>(0));
    if (name == "unexpectedOperation") return unexpectedOperation();
    if (name == "requestTooLarge") return requestTooLarge();
    return responseTooLarge();
}

}  // namespace Intelligence
