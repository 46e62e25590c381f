#pragma once

// The messages logged while an object of this kind lives: it is the log's sink for its lifetime
// and puts the sink before it back when it goes.

#include "Platform/Log/Log.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Testing {

class LoggedMessages final : public Platform::Log::Sink {
public:
    LoggedMessages() { previous_ = Platform::Log::setSink(std::shared_ptr<Sink>(std::shared_ptr<Sink>{}, this)); }
    ~LoggedMessages() override { Platform::Log::setSink(previous_); }
    LoggedMessages(const LoggedMessages&) = delete;
    LoggedMessages& operator=(const LoggedMessages&) = delete;

    void write(const Platform::Log::Entry& entry) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(entry.message);
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
    std::shared_ptr<Sink> previous_;
};

}  // namespace Testing
