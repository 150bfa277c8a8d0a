/*
 * Runs simulated streaming instances on one dedicated thread and lets other threads control them.
 * Work on the servers is posted to fContext, which lives on that thread, and the caller blocks
 * until it is done. fMutex guards the instance list, the set-up function, the start command and
 * the counter, while the servers and agents need no lock because only fThread uses them. Since the
 * calls block, start, stop, onInstance, command and the destructor must not be called from
 * fThread, for example inside a set-up function: that would deadlock.
 */
#include "PortalInstanceFleet.h"

#include "PortalSessionStore.h"
#include "QuaselInstanceAgent.h"
#include "StreamingInstanceConsole.h"
#include "StreamingInstanceServer.h"

#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace skyloom::simulator {

namespace {

// The gateway endpoint's path is "/<instance session id>/ws"; the client drops the last "/ws" and connects to the
// rest, where the instance listens.
QString instancePath(const std::string& sessionId) {
    return QStringLiteral("/") + QString::fromStdString(sessionId);
}
// The disconnect reason of a session that ended normally.
constexpr quint32 kReasonNormal = 1;

} // namespace

PortalInstanceFleet::PortalInstanceFleet(std::string address, std::filesystem::path certificate,
                                         std::filesystem::path key, std::filesystem::path storageFolder)
    : fAddress(std::move(address)), fCertificate(std::move(certificate)), fKey(std::move(key)),
      fStorageFolder(std::move(storageFolder)), fContext(std::make_unique<QObject>()) {
    // Calls invoked on the context run in the thread it belongs to, so this move is what brings
    // the lambdas below onto fThread.
    fContext->moveToThread(&fThread);
    fThread.start();
}

PortalInstanceFleet::~PortalInstanceFleet() {
    // Clears the servers while the event loop still runs; after quit nothing would process the
    // queued call and the blocking wait would not end.
    QMetaObject::invokeMethod(
        fContext.get(), [this] { fServers.clear(); }, Qt::BlockingQueuedConnection);
    fThread.quit();
    fThread.wait();
    // The context goes with the members, once its thread has ended.
}

PortalInstanceFleet::Instance PortalInstanceFleet::start() {
    Instance instance;
    instance.token = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    std::string error;
    std::function<void(StreamingInstanceServer&)> setUp;
    std::string startCommand;
    {
        // Copies the settings and releases the lock before the blocking call, because the lambda
        // takes fMutex itself at its end and would otherwise deadlock with this thread.
        std::lock_guard lock(fMutex);
        // A failed start still uses up its number: if the first start fails, the next instance is
        // "instance-session-2" at index 0.
        instance.sessionId = "instance-session-" + std::to_string(++fStarted);
        setUp = fSetUp;
        startCommand = fStartCommand;
    }
    // The wait keeps this frame alive while the lambda runs, which makes capturing the locals by
    // reference valid.
    QMetaObject::invokeMethod(
        fContext.get(),
        [&] {
            StreamingInstanceOptions options;
            options.sessionId = QString::fromStdString(instance.sessionId);
            // The client hands over the endpoint's whole query as its token, as it does with a real instance.
            options.authToken = QString::fromStdString(instanceQuery(instance.sessionId, instance.token));
            options.webUrlPath = instancePath(instance.sessionId);
            options.storageFolder = QString::fromStdString(fStorageFolder.string());
            auto server = std::make_unique<StreamingInstanceServer>(options);
            auto agent = std::make_shared<QuaselInstanceAgent>();
            server->setAgent(agent);
            if (setUp) {
                setUp(*server);
            }
            // Runs after the set-up function, so the command can override what that chose.
            if (!startCommand.empty()) {
                StreamingInstanceConsole(*server, *agent).execute(QString::fromStdString(startCommand));
            }
            if (!server->listen(QString::fromStdString(fCertificate.string()), QString::fromStdString(fKey.string()),
                                QHostAddress(QString::fromStdString(fAddress)))) {
                error = server->errorString().toStdString();
                // Leaves the port at 0, which reports the failure below, and destroys the server
                // here on its own thread without listing it.
                return;
            }
            instance.port = server->port();
            instance.gatewayEndpoint =
                "wss://" + fAddress + ":" + std::to_string(instance.port) + options.webUrlPath.toStdString() + "/ws";
            fServers.push_back(std::move(server));
            fAgents.push_back(std::move(agent));
            // Listed in the order of fServers, so that an instance's index is its server's.
            std::lock_guard lock(fMutex);
            // Servers, agents and instances are appended together and only after listening
            // succeeded, so one index fits all three lists.
            fInstances.push_back(instance);
        },
        Qt::BlockingQueuedConnection);
    if (instance.port == 0) {
        throw std::runtime_error("a simulated streaming instance cannot listen: " + error);
    }
    return instance;
}

void PortalInstanceFleet::setInstanceSetUp(std::function<void(StreamingInstanceServer&)> setUp) {
    std::lock_guard lock(fMutex);
    fSetUp = std::move(setUp);
}

std::vector<PortalInstanceFleet::Instance> PortalInstanceFleet::instances() const {
    std::lock_guard lock(fMutex);
    return fInstances;
}

bool PortalInstanceFleet::stop(const std::string& sessionId) {
    std::size_t index = 0;
    {
        std::lock_guard lock(fMutex);
        const auto found = std::find_if(fInstances.begin(), fInstances.end(), [&](const Instance& instance) {
            return instance.sessionId == sessionId && instance.running;
        });
        if (found == fInstances.end()) {
            return false;
        }
        // Marked before the server is told to stop, so of two simultaneous calls for one id only
        // the first finds it running. The entry stays in the list, which keeps later indices
        // valid.
        found->running = false;
        index = static_cast<std::size_t>(found - fInstances.begin());
    }
    // Called after the lock is released, since a start queued ahead on fThread may need fMutex to
    // finish.
    return onInstance(index, [](StreamingInstanceServer& server) { server.stop(kReasonNormal); });
}

bool PortalInstanceFleet::onInstance(std::size_t index, const std::function<void(StreamingInstanceServer&)>& command) {
    bool found = false;
    QMetaObject::invokeMethod(
        fContext.get(),
        [&] {
            // Stopped instances keep their server, so their index is still accepted; only an index
            // past the end gives false.
            if (index < fServers.size()) {
                command(*fServers[index]);
                found = true;
            }
        },
        Qt::BlockingQueuedConnection);
    return found;
}

void PortalInstanceFleet::setStartCommand(std::string line) {
    std::lock_guard lock(fMutex);
    fStartCommand = std::move(line);
}

std::optional<std::string> PortalInstanceFleet::command(const std::string& line) {
    std::optional<std::string> answer;
    QMetaObject::invokeMethod(
        fContext.get(),
        [&] {
            // The last server may already have been stopped; it still receives the line, as
            // nothing here checks whether it is running.
            if (!fServers.empty()) {
                StreamingInstanceConsole console(*fServers.back(), *fAgents.back());
                answer = console.execute(QString::fromStdString(line)).toStdString();
            }
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace skyloom::simulator
