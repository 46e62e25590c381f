#include "LocalStore/Database/StoreError.hpp"

namespace LocalStore {

std::string StoreError::message() const {
    return "SQLite " + std::to_string(p_.sqliteCode) + ": " + p_.sqliteMessage;
}

}  // namespace LocalStore
