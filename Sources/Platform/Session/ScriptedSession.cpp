#include "Platform/Session/LoginSession.hpp"

namespace Platform {

SessionDictionary ScriptedSession::dictionary()
{
    std::lock_guard lock(mutex_);
    return dictionary_;
}

void ScriptedSession::setDictionary(SessionDictionary dictionary)
{
    std::lock_guard lock(mutex_);
    dictionary_ = std::move(dictionary);
}

}  // namespace Platform
