/*
 * Gives tests both ends of a connection on one machine: a simulated instance listening on a local
 * port, clients set up to reach it, and recorders for what the framework calls back with. The
 * callbacks may run on another thread, so each holds a shared pointer to a record guarded by a
 * mutex and not to the recorder itself; a late call then still finds its record alive. The test
 * thread reads the same records under the same mutex, and waits by checking a count again and
 * again until it is high enough. Counts run from the making of a probe, so one probe can serve
 * several connects in a row.
 */
#include "LoopbackInstance.h"

#include "ZentraCocoa.h"

#include "Session/ZentraCocoaWorkerThread.h"
#include "TestSupport/TestCertificates.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>

namespace skyloom::test {

using zentra::ZentraCocoaClient;

// Posts a marker behind the tasks already queued and waits until it has run. The flag is shared
// with the task because the task may still run after a wait that gave up has returned.
bool drainWorker() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    zentra::ZentraCocoaWorkerThread::post([done] { *done = true; });
    return waitUntil([done] { return done->load(); });
}

FrameworkLog::FrameworkLog() {
    // The callback takes a copy of the shared pointer, not of this, so a line logged while the log
    // is being destroyed still has a place to go.
    zentra::ZentraCocoa::loggingWithCallback(
        [lines = fLines](const QString&, const QDateTime&, qint32, const QString& line) {
            std::lock_guard lock(lines->mutex);
            lines->lines.append(line);
        },
        0);
}

FrameworkLog::~FrameworkLog() {
    zentra::ZentraCocoa::loggingWithCallback(nullptr, 0);
}

QStringList FrameworkLog::lines() const {
    // The list is copied while the lock is held, so the caller can walk it while further lines
    // arrive.
    std::lock_guard lock(fLines->mutex);
    return fLines->lines;
}

// Certificate and key are chosen as a pair, since a key fits its own certificate alone. A server
// that cannot listen throws here, so no test goes on with an instance that has no port.
LoopbackInstance::LoopbackInstance(Certificate certificate, simulator::StreamingInstanceOptions options)
    : fServer(std::make_unique<simulator::StreamingInstanceServer>(std::move(options))) {
    const auto& certificates = TestCertificates::shared();
    const bool trusted = certificate == Certificate::Trusted;
    const auto certificatePath = trusted ? certificates.serverCertificate : certificates.untrustedCertificate;
    const auto keyPath = trusted ? certificates.serverKey : certificates.untrustedKey;
    if (!fServer->listen(QString::fromStdString(certificatePath.string()), QString::fromStdString(keyPath.string()))) {
        throw std::runtime_error("the simulated instance cannot listen: " + fServer->errorString().toStdString());
    }
}

simulator::StreamingInstanceOptions LoopbackInstance::defaultOptions() {
    simulator::StreamingInstanceOptions options;
    options.sessionId = kSessionId;
    options.authToken = kToken;
    options.webUrlPath = kPath;
    return options;
}

QString LoopbackInstance::caStore() {
    return QString::fromStdString(TestCertificates::shared().caCertificate.string());
}

std::shared_ptr<ZentraCocoaClient>
LoopbackInstance::makeClient(quint32 transport, const std::optional<QString>& certificateStore, const QString& path,
                             const std::shared_ptr<const zentra::ZentraCocoaProxyConfig>& proxy) const {
    return ZentraCocoaClient::init(QStringLiteral("test-client"), QStringLiteral("127.0.0.1"), port(), 0, transport,
                                   proxy, path, std::nullopt, certificateStore, 10000);
}

zentra::ZentraCocoaSessionTarget LoopbackInstance::target(const QString& token, const QString& sessionId) {
    zentra::ZentraCocoaSessionTarget target;
    target.setSessionId(sessionId);
    target.setAuthToken(token);
    return target;
}

// The outcome and its thread are recorded under one lock. Both kinds of handler add to the same
// list of threads, so it grows by one for each callback of either kind.
ZentraCocoaClient::CompletionHandler ConnectProbe::completion() {
    return [record = fRecord](const std::optional<zentra::ZentraCocoaError>& error) {
        std::lock_guard lock(record->mutex);
        record->completions.push_back(error);
        record->threads.push_back(QThread::currentThread());
    };
}

ZentraCocoaClient::DisconnectionHandler ConnectProbe::disconnection() {
    return [record = fRecord](quint32 reason) {
        std::lock_guard lock(record->mutex);
        record->disconnections.push_back(reason);
        record->threads.push_back(QThread::currentThread());
    };
}

bool ConnectProbe::connect(ZentraCocoaClient& client, const std::optional<QString>& extensionData,
                           const zentra::ZentraCocoaSessionTarget& target) {
    // Read before the connect starts, because the completion may arrive from another thread before
    // connectAsync returns. With two completions recorded earlier, this waits for the third and
    // not for one already there.
    const auto before = completionCount();
    client.connectAsync(target, extensionData, disconnection(), completion());
    // The error is looked at once the wait has succeeded; a wait that gives up yields false too,
    // and then lastError may still be that of an earlier connect.
    return waitForCompletions(before + 1) && !lastError();
}

size_t ConnectProbe::completionCount() const {
    std::lock_guard lock(fRecord->mutex);
    return fRecord->completions.size();
}

size_t ConnectProbe::disconnectionCount() const {
    std::lock_guard lock(fRecord->mutex);
    return fRecord->disconnections.size();
}

std::optional<zentra::ZentraCocoaError> ConnectProbe::lastError() const {
    std::lock_guard lock(fRecord->mutex);
    // Empty both before the first completion and after one without an error; completionCount tells
    // the two apart.
    return fRecord->completions.empty() ? std::nullopt : fRecord->completions.back();
}

std::optional<quint32> ConnectProbe::lastReason() const {
    std::lock_guard lock(fRecord->mutex);
    if (fRecord->disconnections.empty()) {
        return std::nullopt;
    }
    return fRecord->disconnections.back();
}

bool ConnectProbe::waitForCompletions(size_t count) {
    return waitUntil([&] { return completionCount() >= count; });
}

bool ConnectProbe::waitForDisconnections(size_t count) {
    return waitUntil([&] { return disconnectionCount() >= count; });
}

ConnectProbe::Counts ConnectProbe::settledCounts() const {
    // The drain comes before the counts are read, so that callbacks still queued on the worker are
    // included; a test can thus show that nothing more was reported.
    drainWorker();
    return {completionCount(), disconnectionCount()};
}

bool ConnectProbe::calledOffMainThread() const {
    std::lock_guard lock(fRecord->mutex);
    const auto* mainThread = QCoreApplication::instance()->thread();
    // Also true when nothing was recorded, so it says something only after a callback has been
    // waited for.
    return std::none_of(fRecord->threads.begin(), fRecord->threads.end(),
                        [mainThread](QThread* thread) { return thread == mainThread; });
}

} // namespace skyloom::test
