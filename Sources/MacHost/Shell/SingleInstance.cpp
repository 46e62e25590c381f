#include "MacHost/Shell/SingleInstance.hpp"

#include "Platform/Foundation/PrivateFiles.hpp"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace MacHost {

namespace {

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Whether the peer of the connected local socket `descriptor` runs as this process's user.
bool sameUser(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
}

int remainingMilliseconds(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

std::optional<std::filesystem::path> SingleInstance::runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return std::nullopt;
    return std::filesystem::path(folder.toStdString());
}

std::optional<std::filesystem::path> SingleInstance::folderFor(const Platform::Paths& paths) {
    if (auto data = paths.dataDirectoryOverride()) return data;
    return runtimeFolder();
}

SingleInstance::Claim SingleInstance::claim(double seconds) {
    failure_.clear();
    try {
        Platform::PrivateFiles::makeFolder(folder_);
    } catch (const std::exception& error) {
        failure_ = QStringLiteral("Cannot make %1: %2").arg(pathText(folder_), QString::fromLocal8Bit(error.what()));
        return Claim::failed;
    }
    auto lock = std::make_unique<QLockFile>(pathText(folder_ / lockName));
    // Only a lock whose process has gone is stale: a slow holder keeps it.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            failure_ = QStringLiteral("Cannot use the lock file in %1.").arg(pathText(folder_));
            return Claim::failed;
        }
        return handOver(seconds) ? Claim::handedOver : Claim::failed;
    }
    lock_ = std::move(lock);

    // The lock is ours: a socket file left behind by an ended holder can go.
    const QString name = pathText(folder_ / socketName);
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        failure_ = QStringLiteral("Cannot listen on %1: %2").arg(name, server_->errorString());
        server_.reset();
        // Still the only instance: later launches cannot reach it, but they cannot start either.
        return Claim::first;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
    return Claim::first;
}

bool SingleInstance::handOver(double seconds) {
    const QString name = pathText(folder_ / socketName);
    QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    // The holder may have taken the lock a moment ago and not listen yet.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(remainingMilliseconds(deadline))) {
            socket.write(reopenRequest.data(), static_cast<qint64>(reopenRequest.size()));
            QByteArray answer;
            while (!answer.contains('\n') && !deadline.hasExpired() &&
                   (socket.bytesToWrite() > 0 ? socket.waitForBytesWritten(remainingMilliseconds(deadline))
                                              : socket.waitForReadyRead(remainingMilliseconds(deadline)))) {
                answer += socket.readAll();
            }
            answer += socket.readAll();
            if (answer == QByteArray(reopenAnswer.data(), static_cast<qsizetype>(reopenAnswer.size()))) return true;
            failure_ = QStringLiteral("The running instance did not answer.");
            return false;
        }
        if (deadline.hasExpired()) break;
        QThread::msleep(50);
    }
    failure_ = QStringLiteral("Another instance holds %1 but does not listen on %2.")
                   .arg(pathText(folder_ / lockName), name);
    return false;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short request per connection; anything longer is not one.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line != QByteArray(reopenRequest.data(), static_cast<qsizetype>(reopenRequest.size()))) {
                socket->abort();
                return;
            }
            socket->write(reopenAnswer.data(), static_cast<qint64>(reopenAnswer.size()));
            socket->flush();
            socket->disconnectFromServer();
            if (reopen_) reopen_();
        });
    }
}

}  // namespace MacHost
