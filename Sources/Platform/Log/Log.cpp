#include "Platform/Log/Log.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Platform::Log {

std::string_view text(Level level) { return Json::enumText(level); }

namespace {

class StandardErrorSink : public Sink {
public:
    void write(const Entry& entry) override {
        std::string line;
        line.reserve(entry.message.size() + 64);
        line.append(text(entry.level)).append(" [").append(entry.subsystem).append(":");
        line.append(entry.category).append("] ");
        // Messages may quote text from other programs; keep the line one line of valid UTF-8.
        for (char c : Text::repairUtf8(entry.message)) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
        line.push_back('\n');
        std::lock_guard lock(mutex_);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }

private:
    std::mutex mutex_;
};

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Sink>& currentSink() {
    static std::shared_ptr<Sink> sink = standardErrorSink();
    return sink;
}

}  // namespace

std::shared_ptr<Sink> standardErrorSink() {
    static const std::shared_ptr<Sink> sink = std::make_shared<StandardErrorSink>();
    return sink;
}

std::shared_ptr<Sink> setSink(std::shared_ptr<Sink> sink) {
    if (!sink) sink = standardErrorSink();
    std::lock_guard lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

void Logger::log(Level level, std::string message) const {
    std::shared_ptr<Sink> sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    sink->write(Entry{level, subsystem_, category_, std::move(message)});
}

}  // namespace Platform::Log
