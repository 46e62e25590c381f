#pragma once

#include "Platform/Concurrency/Clock.hpp"
#include "Platform/LanguageModel/LanguageModel.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace Platform {

class LanguageModelSettingFile;
class LatestRequestFrame;

// The language model of this system: an OpenAI-compatible HTTP server that the user runs on this
// machine, named by the setting file (LanguageModelSetting), which is read afresh on every call
// (LanguageModelSettingFile: parsed again whenever it changed).
// Nothing is sent anywhere but to the loopback interface. The server's answers are outside input:
// their size is bounded and every answer is checked against its schema before it is believed.
class LocalServerLanguageModel final : public LanguageModel {
public:
    static constexpr long availabilityConnectMilliseconds = 250;
    static constexpr long availabilityMilliseconds = 1000;
    static constexpr long respondMilliseconds = 120'000;

    // The setting at `settingFile`; none: no setting (the model is not enabled). `clock` dates the
    // reads of the setting.
    explicit LocalServerLanguageModel(std::optional<std::filesystem::path> settingFile,
                                      std::shared_ptr<Clock> clock = systemClock());
    // The setting below this user's configuration folder.
    LocalServerLanguageModel();

    // notEnabled without a setting; other for a setting that cannot be used (logged once per
    // reason, without the key or the address); otherwise asks GET <baseURL>/models, within 250 ms
    // to connect and 1 s in all: available when it lists the model, else modelNotReady. Blocks the
    // calling thread for at most that second.
    Availability availability() const override;

    // Sessions whose respond POSTs <baseURL>/chat/completions within 120 s, driven by the caller's
    // executor without ever blocking it (HttpTransfer::exchange). Fails with GenerationError or LanguageModelError as
    // ChatCompletion::failure and ChatCompletion::decodeAnswer say, with GenerationError
    // assetsUnavailable when the setting is gone or unusable, and with CancellationError when the
    // calling task is cancelled.
    std::unique_ptr<LanguageModelSession> openSession(std::string instructions) override;

private:
    std::shared_ptr<const LanguageModelSettingFile> settingFile_;  // none: no setting
    std::shared_ptr<LatestRequestFrame> frames_;                   // shared with the sessions
};

}  // namespace Platform
