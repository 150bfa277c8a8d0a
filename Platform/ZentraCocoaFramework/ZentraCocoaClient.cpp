/*
 * Builds the object graph of one client and forwards its calls to the connection on the worker
 * thread. The keyboard, display and other parts share one outbox, directly or through the requests
 * object, and the connection receives the same parts, state and router. Opening and closing are
 * queued to the connection, so they return before anything has happened and keep the order in
 * which one thread issued them. Status, statistics and extension data are read straight from the
 * shared state instead.
 */
#include "ZentraCocoaClient.h"

#include "Session/ZentraCocoaChannelRouter.h"
#include "Session/ZentraCocoaChannelSender.h"
#include "Session/ZentraCocoaConnection.h"
#include "Session/ZentraCocoaEndpoint.h"
#include "Session/ZentraCocoaIdleWarning.h"
#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaSessionState.h"
#include "Session/ZentraCocoaWorkerThread.h"
#include "Session/ZentraCocoaRequests.h"
#include "ZentraCocoa.h"
#include "ZentraCocoaAudio.h"
#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaFilestorage.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaPointer.h"
#include "ZentraCocoaPrinter.h"
#include "ZentraCocoaSmartcard.h"
#include "ZentraCocoaWebcam.h"

#include <QMetaObject>

namespace zentra {

namespace {

// The connection is deleted on its own thread, whichever thread lets go of it last.
std::shared_ptr<ZentraCocoaConnection> makeConnection(ZentraCocoaConnection* connection) {
    // Has to happen on the thread that created the connection, since Qt lets an object be pushed
    // only from the thread it lives on. Asking for the instance also starts the worker if it is
    // not running, so the queued calls have an event loop to run in.
    connection->moveToThread(ZentraCocoaWorkerThread::instance());
    return std::shared_ptr<ZentraCocoaConnection>(connection, [](ZentraCocoaConnection* c) { c->deleteLater(); });
}

} // namespace

std::shared_ptr<ZentraCocoaClient>
ZentraCocoaClient::init(const QString& clientName, const QString& host, quint16 webPort, quint16 quicPort,
                        quint32 transportSelection, const std::shared_ptr<const ZentraCocoaProxyConfig>& proxy,
                        const std::optional<QString>& webUrlPath, const std::optional<QStringList>& alpnVersions,
                        const std::optional<QString>& certificateStore, quint32 logQuicStatsPeriodMs) {
    // The highest known value is 2, so 3 and above are refused here. QUIC itself passes: such a
    // client is made, and its connects fail in connectAsync().
    if (transportSelection > TransportQuic) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Error,
                         QStringLiteral("Client not made: unknown transport selection %1").arg(transportSelection));
        return nullptr;
    }
    const auto endpoint = ZentraCocoaEndpoint::make(clientName, host, webPort, proxy, webUrlPath, certificateStore);
    if (!endpoint) {
        return nullptr;
    }
    // The constructor is private, which std::make_shared cannot reach.
    return std::shared_ptr<ZentraCocoaClient>(new ZentraCocoaClient(transportSelection, *endpoint));
}

// Members are initialised in the order the header declares them, whatever the order here. The
// outbox has to stay declared before the parts that take it, the state, keyboard and pointer
// before the display, and the requests before the printer and file storage; otherwise a part would
// copy a pointer not yet constructed.
ZentraCocoaClient::ZentraCocoaClient(quint32 transportSelection, const ZentraCocoaEndpoint& endpoint)
    : fTransportSelection(transportSelection), fHasWebPort(endpoint.url.port() > 0),
      fState(std::make_shared<ZentraCocoaSessionState>()), fOutbox(std::make_shared<ZentraCocoaOutbox>()),
      fRouter(std::make_shared<ZentraCocoaChannelRouter>()),
      fChannelSender(std::make_shared<ZentraCocoaChannelSender>(fOutbox)),
      fIdleWarning(std::make_shared<ZentraCocoaIdleWarning>()),
      fKeyboard(std::make_shared<ZentraCocoaKeyboard>(fOutbox)),
      fPointer(std::make_shared<ZentraCocoaPointer>(fOutbox)), fSmartcard(std::make_shared<ZentraCocoaSmartcard>()),
      fRequests(std::make_shared<ZentraCocoaRequests>(fOutbox)),
      fDisplay(std::make_shared<ZentraCocoaDisplay>(fOutbox, fState, fKeyboard, fPointer)),
      fAudio(std::make_shared<ZentraCocoaAudio>(fOutbox)), fWebcam(std::make_shared<ZentraCocoaWebcam>(fOutbox)),
      fPrinter(std::make_shared<ZentraCocoaPrinter>(fRequests)),
      fFilestorage(std::make_shared<ZentraCocoaFilestorage>(fRequests, fOutbox)) {
    std::vector<std::shared_ptr<ZentraCocoaSessionPart>> parts{
        fIdleWarning, fKeyboard, fPointer, fSmartcard, fRequests, fDisplay, fAudio, fWebcam, fPrinter, fFilestorage};
    // The connection shares ownership of the parts, so they outlive the client while a queued
    // close still needs them.
    fConnection = makeConnection(new ZentraCocoaConnection(endpoint, fState, fOutbox, fRouter, std::move(parts)));
}

ZentraCocoaClient::~ZentraCocoaClient() {
    // Read before the call below: its lambda moves fConnection out, and the order in which
    // arguments are evaluated is not fixed, so get() inside the call could yield null.
    auto* connection = fConnection.get();
    // The lambda carries the client's share of the connection to the worker, which keeps it alive
    // until close() has run. Releasing that share then leads to the deleter in makeConnection().
    QMetaObject::invokeMethod(
        connection, [last = std::move(fConnection)] { last->close(ReasonDisconnectByUser); }, Qt::QueuedConnection);
}

QList<std::shared_ptr<ZentraCocoaCustomChannel>> ZentraCocoaClient::customChannels() const {
    std::lock_guard lock(fMutex);
    return fCustomChannels;
}

void ZentraCocoaClient::setCustomChannels(const QList<std::shared_ptr<ZentraCocoaCustomChannel>>& channels) {
    std::lock_guard lock(fMutex);
    fCustomChannels = channels;
}

std::optional<QString> ZentraCocoaClient::extensionData() const {
    return fState->serverExtensionData();
}

quint32 ZentraCocoaClient::status() const {
    return fState->status().value();
}

std::shared_ptr<ZentraCocoaObservation> ZentraCocoaClient::observeStatus(StatusObserver observer) {
    return fState->status().observe(std::move(observer));
}

ZentraCocoaClientInfo ZentraCocoaClient::info() const {
    ZentraCocoaClientInfo info;
    // The transport type keeps its default; only the statistics are filled in.
    info.statistics = fState->statistics();
    return info;
}

void ZentraCocoaClient::connectAsync(const ZentraCocoaSessionTarget& target,
                                     const std::optional<QString>& extensionData,
                                     DisconnectionHandler disconnectionHandler, CompletionHandler completionHandler) {
    // Selection 2 fails even with a web port; 0 and 1 fail only without one.
    if (fTransportSelection == TransportQuic || !fHasWebPort) {
        const auto text = fTransportSelection == TransportQuic
                              ? QStringLiteral("QUIC is not offered by this client; connect over the WebSocket")
                              : QStringLiteral("No WebSocket port was given");
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Connect failed at once: %1").arg(text));
        // Posted although the outcome is already known, so the completion handler never runs
        // inside connectAsync(), even when the caller is on the worker thread. The disconnection
        // handler is not used on this path, since no connection stood.
        ZentraCocoaWorkerThread::post([completionHandler = std::move(completionHandler), text] {
            if (completionHandler) {
                completionHandler(ZentraCocoaError(ZentraCocoaErrorCode::TransportUnavailable, text));
            }
        });
        return;
    }
    // The channel list is copied now: a later setCustomChannels() affects only later connects. The
    // channel objects themselves are shared, not copied.
    ZentraCocoaConnection::Request request{target, extensionData, customChannels(), std::move(disconnectionHandler),
                                           std::move(completionHandler)};
    auto* connection = fConnection.get();
    // The raw pointer suffices because Qt discards a queued call whose context object is destroyed
    // first. The lambda is mutable so that the request can be moved on into open().
    QMetaObject::invokeMethod(
        connection, [connection, request = std::move(request)]() mutable { connection->open(std::move(request)); },
        Qt::QueuedConnection);
}

void ZentraCocoaClient::disconnect() {
    auto* connection = fConnection.get();
    QMetaObject::invokeMethod(
        connection, [connection] { connection->close(ReasonDisconnectByUser); }, Qt::QueuedConnection);
}

bool ZentraCocoaClient::sendCustomChannelMessage(const QString& channelNamespace, const QString& name,
                                                 const QByteArray& message) {
    // Looked up on the calling thread, without waiting for the worker. Passing it is not yet
    // success: the sender's own result decides what the caller gets.
    if (!fRouter->isOpen(channelNamespace, name)) {
        ZentraCocoa::log(
            ZentraCocoaLogLevel::Warning,
            QStringLiteral("Message for channel %1.%2 not sent: the channel is not open").arg(channelNamespace, name));
        return false;
    }
    return fChannelSender->send(channelNamespace, name, message);
}

void ZentraCocoaClient::registerIdleWarningHandler(IdleWarningHandler handler) {
    fIdleWarning->setHandler(std::move(handler));
}

} // namespace zentra
