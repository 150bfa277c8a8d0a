#pragma once

#include "StreamingInstanceServer.h"
#include "TestSupport/WaitUntil.h"
#include "ZentraCocoaClient.h"

#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace skyloom::test {

// Lets every task already queued on the framework's worker thread run.
bool drainWorker();

// The number an error of this code carries.
constexpr qint64 errorCode(zentra::ZentraCocoaErrorCode value) {
    return static_cast<qint64>(value);
}

// Collects the framework's log lines, every level, from its making until it goes.
class FrameworkLog {
public:
    FrameworkLog();
    ~FrameworkLog();
    FrameworkLog(const FrameworkLog&) = delete;
    FrameworkLog& operator=(const FrameworkLog&) = delete;

    QStringList lines() const;

private:
    // Shared with the callback, which may run on the worker thread while the log goes.
    struct Lines {
        std::mutex mutex;
        QStringList lines;
    };
    std::shared_ptr<Lines> fLines = std::make_shared<Lines>();
};

// A simulated instance on a loopback port with the test CA's certificate, and clients made to reach it.
class LoopbackInstance {
public:
    static inline const QString kSessionId = QStringLiteral("session-7");
    static inline const QString kToken = QStringLiteral("token-of-session-7");
    static inline const QString kPath = QStringLiteral("/streaming/ws");

    enum class Certificate { Trusted, Untrusted };

    explicit LoopbackInstance(Certificate certificate = Certificate::Trusted,
                              simulator::StreamingInstanceOptions options = defaultOptions());

    static simulator::StreamingInstanceOptions defaultOptions();
    static QString caStore();

    simulator::StreamingInstanceServer& server() { return *fServer; }
    quint16 port() const { return fServer->port(); }

    std::shared_ptr<zentra::ZentraCocoaClient>
    makeClient(quint32 transport = zentra::ZentraCocoaClient::TransportWebSocket,
               const std::optional<QString>& certificateStore = caStore(), const QString& path = kPath,
               const std::shared_ptr<const zentra::ZentraCocoaProxyConfig>& proxy = nullptr) const;
    static zentra::ZentraCocoaSessionTarget target(const QString& token = kToken,
                                                   const QString& sessionId = kSessionId);

private:
    std::unique_ptr<simulator::StreamingInstanceServer> fServer;
};

// Records what a connect reports, from whichever thread, and on which thread.
class ConnectProbe {
public:
    zentra::ZentraCocoaClient::CompletionHandler completion();
    zentra::ZentraCocoaClient::DisconnectionHandler disconnection();

    // Connects and waits for the completion; true when it reported no error.
    bool connect(zentra::ZentraCocoaClient& client, const std::optional<QString>& extensionData = std::nullopt,
                 const zentra::ZentraCocoaSessionTarget& target = LoopbackInstance::target());

    size_t completionCount() const;
    size_t disconnectionCount() const;
    std::optional<zentra::ZentraCocoaError> lastError() const;
    std::optional<quint32> lastReason() const;
    bool waitForCompletions(size_t count);
    bool waitForDisconnections(size_t count);
    // (completions, disconnections) once every task already queued on the worker thread has run.
    using Counts = std::pair<size_t, size_t>;
    Counts settledCounts() const;
    // True when no callback ran on the thread that made the probe (the test's main thread).
    bool calledOffMainThread() const;

private:
    // Shared with the handlers, which may run after the probe is gone.
    struct Record {
        std::mutex mutex;
        std::vector<std::optional<zentra::ZentraCocoaError>> completions;
        std::vector<quint32> disconnections;
        std::vector<QThread*> threads;
    };
    std::shared_ptr<Record> fRecord = std::make_shared<Record>();
};

} // namespace skyloom::test
