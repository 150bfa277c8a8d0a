#pragma once

#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ZentraCurrentClient.h"
#include "Layout/DisplayLayout.h"
#include "Logging/LogManager.h"
#include "State/ProtocolStateMachine.h"

#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaDisplayLayout.h"
#include "ZentraCocoaObservation.h"

#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// The display of a session: the layouts asked for and received, their mapping
// onto the viewer's windows, display settings and figures. Streaming begins
// when the first layout received on a connection has been mapped. Each window
// shows the head it was given, at that head's position in the received
// layout, whatever the other windows lack.
//
// Threads: the main thread owns it; layout and display-status changes hop
// there before they are handled. requestNewLayout may be called from any
// thread: it asks the viewer for the layout and checks it on the caller's
// thread (so that a refusal reaches the caller) and hands the request to the
// main thread. Settings and figures may be read from any thread.
class ZentraDisplayController : public std::enable_shared_from_this<ZentraDisplayController> {
public:
    // Reports Streaming with the transport, through the adapter.
    using StreamingReporter = std::function<void(const std::string& transport)>;

    ZentraDisplayController(LoggerPtr logger, std::shared_ptr<const ZentraCurrentClient> currentClient,
                            std::shared_ptr<ProtocolStateMachine> protocolStateMachine,
                            std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
                            StreamingReporter reportStreaming);

    std::shared_ptr<ProtocolDisplayLayoutChangeDelegate> delegate() const { return displayLayoutChangeDelegate.lock(); }

    // Main thread: observes the new client's display; a new connection starts
    // Streaming again at its first mapped layout.
    void setUp(const ZentraCurrentClient::ClientPtr& client);
    // Main thread: the observations end and the client's views are unmapped.
    void release(const ZentraCurrentClient::ClientPtr& client);

    void requestNewLayout(bool multiScreens);
    bool isImageScalingActive();
    std::optional<QSizeF> getMaxDisplayResolution();
    std::optional<std::uint32_t> getMaxDisplayHeads();
    bool setDisplayMode(bool bestQuality);
    std::optional<bool> isDisplayModeBestQuality();

private:
    using ZentraLayout = std::optional<zentra::ZentraCocoaDisplayLayout>;
    using ObservationPtr = std::shared_ptr<zentra::ZentraCocoaObservation>;

    ProtocolState state() const { return protocolStateMachine->getState(); }
    void sendRequestNewLayout(zentra::ZentraCocoaDisplay& display, const DisplayLayout& newLayout);
    void onDisplayLayoutChanged(const zentra::ZentraCocoaClient& client, const ZentraLayout& newLayout);
    void onDisplayStatusChanged(zentra::ZentraCocoaDisplay& display);
    void extractDisplayMapping(const zentra::ZentraCocoaDisplayLayout& zentraLayout);
    void onDisplayChannelReady(ProtocolDisplayLayoutChangeDelegate& delegate);

    LoggerPtr logger;
    std::shared_ptr<const ZentraCurrentClient> fCurrentClient;
    std::shared_ptr<ProtocolStateMachine> protocolStateMachine;
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate;
    const StreamingReporter reportStreaming;

    // Main thread only.
    bool isFirstDisplayLayoutUpdateReceived = false;
    ObservationPtr displayLayoutObservation;
    ObservationPtr displayStatusObservation;
};

} // namespace skyloom
