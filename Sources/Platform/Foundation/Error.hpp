#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The base of every error the system throws. Each error exposes a domain and a code, and may carry
// underlying errors: one under the single-cause slot, several under the multiple-cause slot.
//
// Our own error enumerations are bridged as follows: the domain is the module-qualified type name
// ("ruvuzavoreduvoz.CaptureError") and the code is the case number, counting the cases that carry
// values first and then the others, each group in declaration order.
class Error : public std::exception {
public:
    using Pointer = std::shared_ptr<const Error>;

    ~Error() override = default;

    virtual std::string domain() const = 0;
    virtual std::int64_t code() const = 0;

    // A text for people; by default "<domain> <code>".
    virtual std::string message() const;

    // The single-cause slot. Absent when the error names no cause; present but null when the slot
    // holds something that is not an error.
    virtual std::optional<Pointer> underlyingError() const { return std::nullopt; }

    // The multiple-cause slot. Absent when there is none (or it does not hold a list); entries that
    // are not errors are null.
    virtual std::optional<std::vector<Pointer>> underlyingErrors() const { return std::nullopt; }

    const char* what() const noexcept override;

private:
    mutable std::string whatText_;
};

// The base of an error whose cases carry no values: the case of the enumeration `CodeEnum` (its
// underlying value is the error code) and a detail text, which is the message unless overridden.
// A subclass names its domain.
template <typename CodeEnum>
class CaseError : public Error {
public:
    using Code = CodeEnum;

    CaseError(Code code, std::string detail) : code_(code), detail_(std::move(detail)) {}

    std::int64_t code() const override { return static_cast<std::int64_t>(code_); }
    std::string message() const override { return detail_; }
    Code kind() const { return code_; }

protected:
    const std::string& detail() const { return detail_; }

private:
    Code code_;
    std::string detail_;
};

// A plain error object with a domain, a code, a message and optional causes: the form in which the
// platform reports its own failures, and the form other errors are bridged to.
class PlatformError : public Error {
public:
    struct Parameters {
        std::string domain;
        std::int64_t code = 0;
        std::string message;
        std::optional<Pointer> underlying;
        std::optional<std::vector<Pointer>> underlyingList;
    };

    explicit PlatformError(Parameters parameters) : p_(std::move(parameters)) {}
    PlatformError(std::string domain, std::int64_t code, std::string message = {})
        : p_{std::move(domain), code, std::move(message), std::nullopt, std::nullopt} {}

    std::string domain() const override { return p_.domain; }
    std::int64_t code() const override { return p_.code; }
    std::string message() const override;
    std::optional<Pointer> underlyingError() const override { return p_.underlying; }
    std::optional<std::vector<Pointer>> underlyingErrors() const override { return p_.underlyingList; }

private:
    Parameters p_;
};

// The domain under which failures of system calls are reported; the code is the errno value.
inline constexpr const char* posixErrorDomain = "NSPOSIXErrorDomain";

// Any caught exception as a platform error object. A Platform::Error is shared as it is (a copy
// is not needed: the pointer keeps identity for graph walks); a std::system_error keeps its code;
// any other exception becomes a PlatformError whose domain is its demangled type name, code 1.
Error::Pointer bridge(const std::exception_ptr& error);

// The demangled name of the dynamic type of `value`.
std::string typeName(const std::type_info& type);

}  // namespace Platform
