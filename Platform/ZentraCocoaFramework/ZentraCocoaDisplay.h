#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaDisplayCaps.h"
#include "ZentraCocoaDisplayLayout.h"
#include "ZentraCocoaDisplayMapping.h"
#include "ZentraCocoaError.h"
#include "ZentraCocoaObservable.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

class ZentraCocoaFrameDecoder;
class ZentraCocoaHeadView;
class ZentraCocoaKeyboard;
class ZentraCocoaOutbox;
class ZentraCocoaPointer;
class ZentraCocoaSessionState;
struct ZentraCocoaViewContext;

// The remote display of a client. The instance announces its capabilities when the connection stands, answers every
// layout request with the layout it puts in force (reported as a change of layout, also when it equals the current
// one), and sends frames of the heads that widgets are mapped onto. Each frame is drawn into the widget mapped onto
// its head; the widget's keyboard and mouse input goes to the instance. The display status is NOTAVAILABLE without a
// connection, AVAILABLE once one stands and ACTIVE once frames arrive; the layout is absent without a connection.
//
// Threads: the settings, requests and reads may come from any thread (a mutex guards the settings and the frame
// routing; layout and status are observables). map must be called on the main thread, where the widgets live; the
// views it installs are kept and touched there only. The worker thread only reads a frame's header and hands the
// frame to the decoder, whose threads write it into the head's picture; the widget's thread repaints what changed.
class ZentraCocoaDisplay : public ZentraCocoaSessionPart {
public:
    enum StreamingMode : quint32 { StreamingModeBestResponsiveness = 0, StreamingModeBestQuality = 1 };
    enum ImageScaling : quint32 { ImageScalingNone = 0, ImageScalingFit = 1 };

    using LayoutObserver = ZentraCocoaObservable<std::optional<ZentraCocoaDisplayLayout>>::Observer;
    using StatusObserver = ZentraCocoaObservable<quint32>::Observer;

    ZentraCocoaDisplay(std::shared_ptr<ZentraCocoaOutbox> outbox, std::shared_ptr<ZentraCocoaSessionState> state,
                       std::shared_ptr<ZentraCocoaKeyboard> keyboard, std::shared_ptr<ZentraCocoaPointer> pointer);
    ~ZentraCocoaDisplay() override;
    ZentraCocoaDisplay(const ZentraCocoaDisplay&) = delete;
    ZentraCocoaDisplay& operator=(const ZentraCocoaDisplay&) = delete;

    quint32 streamingMode() const;
    // Remembered, and sent to the instance when it changes while a connection stands and on every new connection.
    void setStreamingMode(quint32 mode);
    quint32 imageScaling() const;
    void setImageScaling(quint32 scaling);

    ZentraCocoaDisplayCaps caps() const;
    std::optional<ZentraCocoaDisplayLayout> layout() const;
    std::shared_ptr<ZentraCocoaObservation> observeLayout(LayoutObserver observer);
    quint32 displayStatus() const;
    std::shared_ptr<ZentraCocoaObservation> observeDisplayStatus(StatusObserver observer);

    // Asks the instance for the layout; its answer comes as a change of layout. True when it was handed to a
    // standing connection.
    bool requestLayout(const ZentraCocoaDisplayLayout& layout);
    // Shows each mapped head in its widget, in place of every earlier mapping; an empty list unmaps every widget. The
    // mapping in force again keeps its views and pictures as they are.
    // Refused, changing nothing, off the main thread, for a missing or repeated widget, or for a head that the
    // current layout does not have.
    std::optional<ZentraCocoaError> map(const QList<ZentraCocoaDisplayMapping>& mappings);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;
    QList<quint8> handledBinaryKinds() const override;
    void onBinary(const ZentraCocoaBinaryMessage& message) override;

private:
    static std::optional<ZentraCocoaError> check(const QList<ZentraCocoaDisplayMapping>& mappings,
                                                 const QList<ZentraCocoaDisplayHead>& heads);
    // `closedBefore`: the count of ended connections read before the layout the mappings were checked against.
    bool mapsAsBefore(const QList<ZentraCocoaDisplayMapping>& mappings, const QList<ZentraCocoaDisplayHead>& heads,
                      quint64 closedBefore) const;
    void releaseViews();
    void sendMap(const QList<quint32>& heads);
    void sendStreamingMode();

    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    std::shared_ptr<ZentraCocoaSessionState> fState;
    std::shared_ptr<ZentraCocoaViewContext> fContext;
    ZentraCocoaObservable<std::optional<ZentraCocoaDisplayLayout>> fLayout{std::nullopt};
    ZentraCocoaObservable<quint32> fStatus{0};

    mutable std::mutex fMutex;
    quint32 fStreamingMode = StreamingModeBestQuality;
    ZentraCocoaDisplayCaps fCaps;
    std::unique_ptr<ZentraCocoaFrameDecoder> fDecoder;
    // Connections that ended: a connection after the one the views were mapped in knows nothing of them.
    std::atomic<quint64> fSessionsClosed{0};

    // Main thread only.
    QList<QPointer<ZentraCocoaHeadView>> fViews;
    quint64 fMappedAfterClosed = 0;
};

} // namespace zentra
