#pragma once

#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <string>

namespace Platform {

// The platform's refusals of a file operation, with the platform's own codes: a file that may not be
// read (257), a location that may not be written (513), and a file name that is missing or not
// valid (514). Domain "Platform.FileError"; the path is part of the message only.
class FileError : public CaseError<std::int64_t> {
public:
    static constexpr std::int64_t readNoPermissionCode = 257;
    static constexpr std::int64_t writeNoPermissionCode = 513;
    static constexpr std::int64_t writeInvalidFileNameCode = 514;

    static constexpr const char* errorDomain = "Platform.FileError";

    static FileError readNoPermission(const std::string& path);
    static FileError writeNoPermission(const std::string& path);
    static FileError writeInvalidFileName(const std::string& what);

    std::string domain() const override { return errorDomain; }

private:
    FileError(std::int64_t code, std::string detail) : CaseError(code, std::move(detail)) {}
};

}  // namespace Platform
