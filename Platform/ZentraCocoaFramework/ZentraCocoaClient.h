#pragma once

#include "ZentraCocoaClientInfo.h"
#include "ZentraCocoaCustomChannel.h"
#include "ZentraCocoaError.h"
#include "ZentraCocoaObservation.h"
#include "ZentraCocoaProxyConfig.h"
#include "ZentraCocoaSessionTarget.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

class ZentraCocoaAudio;
class ZentraCocoaChannelRouter;
class ZentraCocoaChannelSender;
class ZentraCocoaConnection;
class ZentraCocoaDisplay;
struct ZentraCocoaEndpoint;
class ZentraCocoaFilestorage;
class ZentraCocoaIdleWarning;
class ZentraCocoaKeyboard;
class ZentraCocoaOutbox;
class ZentraCocoaPointer;
class ZentraCocoaPrinter;
class ZentraCocoaRequests;
class ZentraCocoaSessionState;
class ZentraCocoaSmartcard;
class ZentraCocoaWebcam;

// A client of one streaming instance: one secure WebSocket (wss://host:webPort/webUrlPath) per connection, the
// instance's certificate verified against the system's trust store plus the optional certificate store. QUIC is not
// offered: a client made for QUIC fails every connect at once with code 8 (TransportUnavailable).
//
// Threads: the client may be called from any thread. Its connection lives on the framework's worker thread, which
// owns the socket and runs every handler, observer and channel callback, never inside a call of the caller. The
// client's own fields are guarded by a mutex; the parts (keyboard, pointer, smart card, display, audio, webcam,
// printer, file storage) guard their own.
//
// Lifetime: dropping the client disconnects it (reason 12) or cancels a connect in progress (code 7); the
// disconnection handler or the completion still runs once, on the worker thread.
class ZentraCocoaClient {
public:
    enum TransportSelection : quint32 { TransportAuto = 0, TransportWebSocket = 1, TransportQuic = 2 };
    enum Status : quint32 { StatusDisconnected = 0, StatusConnecting = 1, StatusConnected = 2 };
    enum DisconnectionReason : quint32 {
        ReasonNotDisconnected = 0,
        ReasonNormal = 1,
        ReasonGenericError = 2,
        ReasonInternalServerError = 3,
        ReasonTransportError = 4,
        ReasonProtocolError = 5,
        ReasonAuthorizationDenied = 6,
        ReasonAuthorizationRevoked = 7,
        ReasonAccessRejected = 8,
        ReasonTimeoutExpired = 9,
        ReasonEvicted = 10,
        ReasonDisconnectByOwner = 11,
        ReasonDisconnectByUser = 12,
    };

    // No error: the connection stands. Runs exactly once per connectAsync.
    using CompletionHandler = std::function<void(const std::optional<ZentraCocoaError>&)>;
    // Runs once when a connection that stood ends, with the reason (0..12 as the instance sends them).
    using DisconnectionHandler = std::function<void(quint32)>;
    using IdleWarningHandler = std::function<void(const std::optional<QDateTime>&)>;
    using StatusObserver = std::function<void(const quint32& oldValue, const quint32& newValue)>;

    // No client when the host is empty, the transport selection unknown, the web path or address unusable, or the
    // certificate store holds no readable certificate. ALPN versions and the QUIC statistics period only concern
    // QUIC and are not used.
    static std::shared_ptr<ZentraCocoaClient>
    init(const QString& clientName, const QString& host, quint16 webPort, quint16 quicPort, quint32 transportSelection,
         const std::shared_ptr<const ZentraCocoaProxyConfig>& proxy, const std::optional<QString>& webUrlPath,
         const std::optional<QStringList>& alpnVersions, const std::optional<QString>& certificateStore,
         quint32 logQuicStatsPeriodMs);
    ~ZentraCocoaClient();
    ZentraCocoaClient(const ZentraCocoaClient&) = delete;
    ZentraCocoaClient& operator=(const ZentraCocoaClient&) = delete;

    // The channels requested at the next connect.
    QList<std::shared_ptr<ZentraCocoaCustomChannel>> customChannels() const;
    void setCustomChannels(const QList<std::shared_ptr<ZentraCocoaCustomChannel>>& channels);

    quint32 transportSelection() const { return fTransportSelection; }
    // The instance's extension data of the current or last connection; absent before a connect succeeded.
    std::optional<QString> extensionData() const;
    quint32 status() const;
    std::shared_ptr<ZentraCocoaObservation> observeStatus(StatusObserver observer);
    ZentraCocoaClientInfo info() const;

    void connectAsync(const ZentraCocoaSessionTarget& target, const std::optional<QString>& extensionData,
                      DisconnectionHandler disconnectionHandler, CompletionHandler completionHandler);
    // Ends the connection (reason 12) or cancels a connect in progress; nothing when there is neither.
    void disconnect();

    // True when the message was handed to a standing connection on which the channel is open.
    bool sendCustomChannelMessage(const QString& channelNamespace, const QString& name, const QByteArray& message);
    void registerIdleWarningHandler(IdleWarningHandler handler);

    std::shared_ptr<ZentraCocoaKeyboard> keyboard() const { return fKeyboard; }
    std::shared_ptr<ZentraCocoaPointer> pointer() const { return fPointer; }
    std::shared_ptr<ZentraCocoaSmartcard> smartcard() const { return fSmartcard; }
    std::shared_ptr<ZentraCocoaDisplay> display() const { return fDisplay; }
    std::shared_ptr<ZentraCocoaAudio> audio() const { return fAudio; }
    std::shared_ptr<ZentraCocoaWebcam> webcam() const { return fWebcam; }
    std::shared_ptr<ZentraCocoaPrinter> printer() const { return fPrinter; }
    std::shared_ptr<ZentraCocoaFilestorage> filestorage() const { return fFilestorage; }

private:
    ZentraCocoaClient(quint32 transportSelection, const ZentraCocoaEndpoint& endpoint);

    const quint32 fTransportSelection;
    const bool fHasWebPort;
    std::shared_ptr<ZentraCocoaSessionState> fState;
    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    std::shared_ptr<ZentraCocoaChannelRouter> fRouter;
    std::shared_ptr<ZentraCocoaChannelSender> fChannelSender;
    std::shared_ptr<ZentraCocoaIdleWarning> fIdleWarning;
    std::shared_ptr<ZentraCocoaKeyboard> fKeyboard;
    std::shared_ptr<ZentraCocoaPointer> fPointer;
    std::shared_ptr<ZentraCocoaSmartcard> fSmartcard;
    std::shared_ptr<ZentraCocoaRequests> fRequests;
    std::shared_ptr<ZentraCocoaDisplay> fDisplay;
    std::shared_ptr<ZentraCocoaAudio> fAudio;
    std::shared_ptr<ZentraCocoaWebcam> fWebcam;
    std::shared_ptr<ZentraCocoaPrinter> fPrinter;
    std::shared_ptr<ZentraCocoaFilestorage> fFilestorage;
    std::shared_ptr<ZentraCocoaConnection> fConnection;

    mutable std::mutex fMutex;
    QList<std::shared_ptr<ZentraCocoaCustomChannel>> fCustomChannels;
};

} // namespace zentra
