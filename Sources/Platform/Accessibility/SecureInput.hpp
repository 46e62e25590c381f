#pragma once

#include <atomic>

namespace Platform {

// Whether the desktop is taking secret text entry, so that nothing reads the screen meanwhile.
// Safe from any thread.
class SecureInput {
public:
    virtual ~SecureInput() = default;
    virtual bool enabled() = 0;
};

// A switch that a test or a developer mode sets.
class ScriptedSecureInput final : public SecureInput {
public:
    void set(bool on) { on_.store(on); }
    bool enabled() override { return on_.load(); }

private:
    std::atomic<bool> on_{false};
};

}  // namespace Platform
