#pragma once

#include "Domain/ErrorIdentity.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Intelligence {

// How the exchange with a model worker process failed. Cases in declaration order: missing,
// launch (identities), communication (identities), exit (status), signal (number), request
// (decoding), response (decoding), unexpectedOperation, requestTooLarge, responseTooLarge. As an
// error of domain "Intelligence.WorkerFailure" its code counts the cases with values first: launch
// 0, communication 1, exit 2, signal 3, request 4, response 5, missing 6, unexpectedOperation 7,
// requestTooLarge 8, responseTooLarge 9.
class WorkerFailure final : public Platform::Error {
public:
    // How decoding failed: typeMismatch, missingField, missingValue, corrupted, or unknown with the
    // identities of the error.
    class Decoding {
    public:
        enum class Kind { typeMismatch, missingField, missingValue, corrupted, unknown };

        static Decoding typeMismatch() { return Decoding(Kind::typeMismatch, {}); }
        static Decoding missingField() { return Decoding(Kind::missingField, {}); }
        static Decoding missingValue() { return Decoding(Kind::missingValue, {}); }
        static Decoding corrupted() { return Decoding(Kind::corrupted, {}); }
        static Decoding unknown(std::vector<Domain::ErrorIdentity> identities) {
            return Decoding(Kind::unknown, std::move(identities));
        }

        Kind kind() const { return kind_; }
        const std::vector<Domain::ErrorIdentity>& identities() const { return identities_; }

        // "typeMismatch", ..., or "unknown:" followed by the identity text.
        std::string name() const;
        // For people, in the current interface language.
        std::string reason() const;

        nlohmann::json toJson() const;
        static Decoding fromJson(const nlohmann::json& json);

        bool operator==(const Decoding&) const = default;

    private:
        Decoding(Kind kind, std::vector<Domain::ErrorIdentity> identities)
            : kind_(kind), identities_(std::move(identities)) {}

        Kind kind_;
        std::vector<Domain::ErrorIdentity> identities_;
    };

    enum class Kind {
        missing,
        launch,
        communication,
        exit,
        signal,
        request,
        response,
        unexpectedOperation,
        requestTooLarge,
        responseTooLarge,
    };

    static WorkerFailure missing() { return WorkerFailure(Kind::missing); }
    static WorkerFailure launch(std::vector<Domain::ErrorIdentity> identities);
    static WorkerFailure communication(std::vector<Domain::ErrorIdentity> identities);
    static WorkerFailure exit(std::int32_t status);
    static WorkerFailure signal(std::int32_t number);
    static WorkerFailure request(Decoding decoding);
    static WorkerFailure response(Decoding decoding);
    static WorkerFailure unexpectedOperation() { return WorkerFailure(Kind::unexpectedOperation); }
    static WorkerFailure requestTooLarge() { return WorkerFailure(Kind::requestTooLarge); }
    static WorkerFailure responseTooLarge() { return WorkerFailure(Kind::responseTooLarge); }

    Kind kind() const { return kind_; }
    // The identities of launch and communication; empty otherwise.
    const std::vector<Domain::ErrorIdentity>& identities() const { return identities_; }
    // The exit status or signal number; 0 otherwise.
    std::int32_t number() const { return number_; }
    // The decoding failure of request and response; typeMismatch otherwise.
    const Decoding& decoding() const { return decoding_; }

    std::string domain() const override { return "Intelligence.WorkerFailure"; }
    std::int64_t code() const override;
    // The name.
    std::string message() const override { return name(); }

    // The machine-readable name, used as the cause code of the model failure that reports it:
    // "worker.missing", "worker.launch:<identity text>", "worker.exit.74", "worker.signal.11",
    // "worker.request.<decoding name>", and so on.
    std::string name() const;
    // For people, in the current interface language.
    std::string reason() const;

    nlohmann::json toJson() const;
    // Requires exactly one known case key; fails with Platform::DecodingError.
    static WorkerFailure fromJson(const nlohmann::json& json);

    bool operator==(const WorkerFailure& other) const {
        return kind_ == other.kind_ && identities_ == other.identities_ && number_ == other.number_ &&
               decoding_ == other.decoding_;
    }

private:
    explicit WorkerFailure(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::vector<Domain::ErrorIdentity> identities_{};
    std::int32_t number_ = 0;
    Decoding decoding_ = Decoding::typeMismatch();
};

}  // namespace Intelligence
