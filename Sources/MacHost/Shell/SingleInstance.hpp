#pragma once

// One running application per user. The first launch holds a lock file in the user's runtime
// folder and listens on a local socket beside it; a later launch finds the lock held, asks the
// holder over the socket to open again, and ends. Only processes of the same user are heard: the
// runtime folder is the user's own, the socket is made for the user alone, and a peer of another
// user is turned away. GUI thread only, while the Qt application lives.

#include "Platform/Foundation/Paths.hpp"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace MacHost {

class SingleInstance final : public QObject {
public:
    enum class Claim {
        // This process holds the lock and listens.
        first,
        // Another instance holds the lock and was asked to open again.
        handedOver,
        // Another instance holds the lock but did not answer, or the folder cannot be used.
        failed,
    };

    static constexpr std::string_view lockName = "tolvi.lock";
    static constexpr std::string_view socketName = "tolvi.socket";
    // The request a later launch sends, and the holder's answer.
    static constexpr std::string_view reopenRequest = "reopen\n";
    static constexpr std::string_view reopenAnswer = "ok\n";

    // Over `folder` (the user's runtime folder).
    explicit SingleInstance(std::filesystem::path folder);
    ~SingleInstance() override;

    // Qt's runtime folder ($XDG_RUNTIME_DIR); none when Qt has none.
    static std::optional<std::filesystem::path> runtimeFolder();
    // Where this process's lock and socket live: a run kept apart with TOLVI_DATA_DIRECTORY holds
    // them in that folder, so that it runs beside the user's instance and leaves the runtime folder
    // alone; any other run in the runtime folder. Fails with SystemError for a relative data
    // folder without a working directory.
    static std::optional<std::filesystem::path> folderFor(const Platform::Paths& paths);

    // Takes the lock (making the folder, mode 0700, when it is missing), or hands over to its
    // holder, waiting at most `seconds` for its answer.
    Claim claim(double seconds = 5.0);
    // Called on the GUI thread for each request of a later launch, once this process holds the lock.
    void onReopen(std::function<void()> handler) { reopen_ = std::move(handler); }
    // Why the last claim failed.
    const QString& failure() const { return failure_; }

    const std::filesystem::path& folder() const { return folder_; }

private:
    bool handOver(double seconds);
    void accept();

    std::filesystem::path folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> reopen_;
    QString failure_;
};

}  // namespace MacHost
