#include "PortalInstanceFleet.h"

#include "QuaselInstanceAgent.h"
#include "StreamingInstanceServer.h"

#include <QUuid>

#include <stdexcept>

namespace skyloom::simulator {

namespace {

constexpr const char* kWebSocketPath = "/ws";

} // namespace

PortalInstanceFleet::PortalInstanceFleet(std::string address, std::filesystem::path certificate,
                                         std::filesystem::path key)
    : fAddress(std::move(address)), fCertificate(std::move(certificate)), fKey(std::move(key)),
      fContext(std::make_unique<QObject>()) {
    fContext->moveToThread(&fThread);
    fThread.start();
}

PortalInstanceFleet::~PortalInstanceFleet() {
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
    {
        std::lock_guard lock(fMutex);
        instance.sessionId = "instance-session-" + std::to_string(++fStarted);
    }
    QMetaObject::invokeMethod(
        fContext.get(),
        [&] {
            StreamingInstanceOptions options;
            options.sessionId = QString::fromStdString(instance.sessionId);
            options.authToken = QString::fromStdString(instance.token);
            options.webUrlPath = kWebSocketPath;
            auto server = std::make_unique<StreamingInstanceServer>(options);
            server->setAgent(std::make_shared<QuaselInstanceAgent>());
            if (!server->listen(QString::fromStdString(fCertificate.string()), QString::fromStdString(fKey.string()),
                                QHostAddress(QString::fromStdString(fAddress)))) {
                error = server->errorString().toStdString();
                return;
            }
            instance.port = server->port();
            fServers.push_back(std::move(server));
        },
        Qt::BlockingQueuedConnection);
    if (instance.port == 0) {
        throw std::runtime_error("a simulated streaming instance cannot listen: " + error);
    }
    instance.gatewayEndpoint = "wss://" + fAddress + ":" + std::to_string(instance.port) + kWebSocketPath;
    std::lock_guard lock(fMutex);
    fInstances.push_back(instance);
    return instance;
}

std::vector<PortalInstanceFleet::Instance> PortalInstanceFleet::instances() const {
    std::lock_guard lock(fMutex);
    return fInstances;
}

bool PortalInstanceFleet::onInstance(std::size_t index, const std::function<void(StreamingInstanceServer&)>& command) {
    bool found = false;
    QMetaObject::invokeMethod(
        fContext.get(),
        [&] {
            if (index < fServers.size()) {
                command(*fServers[index]);
                found = true;
            }
        },
        Qt::BlockingQueuedConnection);
    return found;
}

} // namespace skyloom::simulator
