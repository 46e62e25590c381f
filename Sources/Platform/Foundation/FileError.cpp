#include "Platform/Foundation/FileError.hpp"

namespace Platform {

FileError FileError::readNoPermission(const std::string& path) {
    return FileError(readNoPermissionCode, "You may not read the file \"" + path + "\"");
}

FileError FileError::writeNoPermission(const std::string& path) {
    return FileError(writeNoPermissionCode, "You may not write to \"" + path + "\"");
}

FileError FileError::writeInvalidFileName(const std::string& what) {
    return FileError(writeInvalidFileNameCode, "No valid file name: " + what);
}

}  // namespace Platform
