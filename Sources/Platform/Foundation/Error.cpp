#include "Platform/Foundation/Error.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <system_error>
#include <typeinfo>

namespace Platform {

std::string Error::message() const { return domain() + " " + std::to_string(code()); }

const char* Error::what() const noexcept {
    try {
        whatText_ = message();
        return whatText_.c_str();
    } catch (...) {
        return "error";
    }
}

std::string PlatformError::message() const {
    if (!p_.message.empty()) return p_.message;
    return Error::message();
}

std::string typeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    return name;
}

namespace {

// Keeps a copy of a thrown Platform::Error alive through the exception_ptr that holds it.
class HeldError final : public Error {
public:
    HeldError(std::exception_ptr holder, const Error& error) : holder_(std::move(holder)), error_(error) {}
    std::string domain() const override { return error_.domain(); }
    std::int64_t code() const override { return error_.code(); }
    std::string message() const override { return error_.message(); }
    std::optional<Pointer> underlyingError() const override { return error_.underlyingError(); }
    std::optional<std::vector<Pointer>> underlyingErrors() const override { return error_.underlyingErrors(); }

private:
    std::exception_ptr holder_;
    const Error& error_;
};

}  // namespace

Error::Pointer bridge(const std::exception_ptr& error) {
    if (!error) return std::make_shared<PlatformError>("Platform.UnknownError", 0, "no error");
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return std::make_shared<HeldError>(error, e);
    } catch (const std::system_error& e) {
        std::string domain = e.code().category() == std::generic_category() ||
                                     e.code().category() == std::system_category()
                                 ? std::string(posixErrorDomain)
                                 : std::string(e.code().category().name());
        return std::make_shared<PlatformError>(domain, e.code().value(), e.what());
    } catch (const std::exception& e) {
        return std::make_shared<PlatformError>(typeName(typeid(e)), 1, e.what());
    } catch (...) {
        return std::make_shared<PlatformError>("Platform.UnknownError", 1, "unknown exception");
    }
}

}  // namespace Platform
