#include "ZentraCocoaDisplay.h"

#include "Display/ZentraCocoaDisplayFrame.h"
#include "Display/ZentraCocoaFrameDecoder.h"
#include "Display/ZentraCocoaHeadFrame.h"
#include "Display/ZentraCocoaHeadView.h"
#include "Display/ZentraCocoaViewContext.h"
#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaSessionState.h"
#include "ZentraCocoa.h"
#include "ZentraCocoaStreamingStatus.h"
#include "Threading/MainThread.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <utility>

namespace zentra {

namespace {

ZentraCocoaError invalidMapping(const QString& text) {
    return ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument, text);
}

} // namespace

ZentraCocoaDisplay::ZentraCocoaDisplay(std::shared_ptr<ZentraCocoaOutbox> outbox,
                                       std::shared_ptr<ZentraCocoaSessionState> state,
                                       std::shared_ptr<ZentraCocoaKeyboard> keyboard,
                                       std::shared_ptr<ZentraCocoaPointer> pointer)
    : fOutbox(std::move(outbox)), fState(std::move(state)), fContext(std::make_shared<ZentraCocoaViewContext>()),
      fDecoder(std::make_unique<ZentraCocoaFrameDecoder>(
          [outbox = fOutbox, type = QString(wire::kFrameAck)](quint32 head, quint64 number) {
              outbox->sendText(ZentraCocoaWireProtocol::encodeFrameAck(head, number), type);
          })) {
    fContext->outbox = fOutbox;
    fContext->keyboard = std::move(keyboard);
    fContext->pointer = std::move(pointer);
}

// Views still installed are removed on their own thread.
ZentraCocoaDisplay::~ZentraCocoaDisplay() {
    if (fViews.isEmpty()) {
        return;
    }
    if (auto* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application,
            [views = fViews] {
                for (const auto& view : views) {
                    if (view) {
                        view->release();
                        delete view;
                    }
                }
            },
            Qt::QueuedConnection);
    }
}

quint32 ZentraCocoaDisplay::streamingMode() const {
    std::lock_guard lock(fMutex);
    return fStreamingMode;
}

// The instance has the mode in force since the session opened: the same mode again is not sent, since the instance
// starts every shown head over with a whole new picture when told a mode.
void ZentraCocoaDisplay::setStreamingMode(quint32 mode) {
    {
        std::lock_guard lock(fMutex);
        if (std::exchange(fStreamingMode, mode) == mode) {
            return;
        }
    }
    sendStreamingMode();
}

quint32 ZentraCocoaDisplay::imageScaling() const {
    return fContext->imageScaling.load();
}

void ZentraCocoaDisplay::setImageScaling(quint32 scaling) {
    fContext->imageScaling.store(scaling);
}

ZentraCocoaDisplayCaps ZentraCocoaDisplay::caps() const {
    std::lock_guard lock(fMutex);
    return fCaps;
}

std::optional<ZentraCocoaDisplayLayout> ZentraCocoaDisplay::layout() const {
    return fLayout.value();
}

std::shared_ptr<ZentraCocoaObservation> ZentraCocoaDisplay::observeLayout(LayoutObserver observer) {
    return fLayout.observe(std::move(observer));
}

quint32 ZentraCocoaDisplay::displayStatus() const {
    return fStatus.value();
}

std::shared_ptr<ZentraCocoaObservation> ZentraCocoaDisplay::observeDisplayStatus(StatusObserver observer) {
    return fStatus.observe(std::move(observer));
}

bool ZentraCocoaDisplay::requestLayout(const ZentraCocoaDisplayLayout& layout) {
    const bool sent = fOutbox->send(QJsonObject{{wire::kType, wire::kLayoutRequest},
                                                {wire::kHeads, ZentraCocoaWireProtocol::encodeHeads(layout.heads())}});
    ZentraCocoa::log(sent ? ZentraCocoaLogLevel::Info : ZentraCocoaLogLevel::Warning,
                     sent ? QStringLiteral("Layout of %1 heads requested").arg(layout.heads().size())
                          : QStringLiteral("Layout not requested: no connection"));
    return sent;
}

std::optional<ZentraCocoaError> ZentraCocoaDisplay::map(const QList<ZentraCocoaDisplayMapping>& mappings) {
    // The connection's end comes on the worker, which drops the layout and then counts the end. Read the count first:
    // read after the layout, a layout of the connection that is ending would be recorded as mapped on the next one,
    // whose identical layout would then be taken as mapped already and never sent.
    const quint64 closedBefore = fSessionsClosed.load();
    // One reading of the layout for the check and the views: the worker may replace it meanwhile.
    const auto current = layout();
    const auto heads = current ? current->heads() : QList<ZentraCocoaDisplayHead>{};
    if (const auto error = check(mappings, heads)) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                         QStringLiteral("Mapping refused: %1").arg(error->localizedDescription()));
        return error;
    }
    if (mapsAsBefore(mappings, heads, closedBefore)) {
        // A changed image scaling still shows.
        for (const auto& view : std::as_const(fViews)) {
            view->widget()->update();
        }
        ZentraCocoa::log(ZentraCocoaLogLevel::Info, QStringLiteral("%1 widgets mapped as before").arg(mappings.size()));
        return std::nullopt;
    }
    releaseViews();
    // One picture per head, shared by the widgets showing it.
    QHash<quint32, std::shared_ptr<ZentraCocoaHeadFrame>> frames;
    for (const auto& mapping : mappings) {
        const auto index = static_cast<quint32>(mapping.headIndex());
        auto& frame = frames[index];
        if (!frame) {
            const auto& head = heads.at(static_cast<qsizetype>(index));
            frame = std::make_shared<ZentraCocoaHeadFrame>(
                QSize(static_cast<int>(head.width()), static_cast<int>(head.height())));
        }
        fViews.append(new ZentraCocoaHeadView(mapping.view(), index, frame, fContext));
    }
    auto mapped = frames.keys();
    fMappedAfterClosed = closedBefore;
    fDecoder->setHeads(std::move(frames));
    std::sort(mapped.begin(), mapped.end());
    sendMap(mapped);
    ZentraCocoa::log(ZentraCocoaLogLevel::Info, QStringLiteral("%1 widgets mapped").arg(mappings.size()));
    return std::nullopt;
}

QStringList ZentraCocoaDisplay::handledMessageTypes() const {
    return {wire::kLayout};
}

void ZentraCocoaDisplay::onSessionOpened(const QJsonObject& welcome) {
    const auto display = welcome.value(wire::kDisplay).toObject();
    {
        std::lock_guard lock(fMutex);
        fCaps.max_head_width = ZentraCocoaWireProtocol::uint32(display, wire::kMaxHeadWidth).value_or(0);
        fCaps.max_head_height = ZentraCocoaWireProtocol::uint32(display, wire::kMaxHeadHeight).value_or(0);
        fCaps.max_heads = ZentraCocoaWireProtocol::uint32(display, wire::kMaxHeads).value_or(0);
    }
    fStatus.set(StreamingStatusAvailable);
    sendStreamingMode();
}

void ZentraCocoaDisplay::onMessage(const QJsonObject& message) {
    const auto heads = ZentraCocoaWireProtocol::decodeHeads(message.value(wire::kHeads));
    const auto layout = heads ? ZentraCocoaDisplayLayout::initWith(*heads) : std::nullopt;
    if (!layout) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unusable layout from the instance dropped"));
        return;
    }
    ZentraCocoa::log(ZentraCocoaLogLevel::Info,
                     QStringLiteral("Layout of %1 heads received").arg(layout->heads().size()));
    fLayout.publish(layout);
}

// The layout goes before the end is counted: map() reads them the other way round, so a map that still read this
// connection's layout is recorded against the count before this end.
void ZentraCocoaDisplay::onSessionClosed() {
    fDecoder->clear();
    {
        std::lock_guard lock(fMutex);
        fCaps = {};
    }
    fLayout.set(std::nullopt);
    ++fSessionsClosed;
    fStatus.set(StreamingStatusNotAvailable);
}

QList<quint8> ZentraCocoaDisplay::handledBinaryKinds() const {
    return {wire::kDisplayFrame};
}

void ZentraCocoaDisplay::onBinary(const ZentraCocoaBinaryMessage& message) {
    auto frame = ZentraCocoaDisplayFrame::read(message);
    if (!frame) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable display frame dropped"));
        return;
    }
    fState->recordFrame();
    fStatus.set(StreamingStatusActive);
    // A message someone waits for goes out sooner when the frame is left to the decode threads.
    fDecoder->submit(std::move(*frame), fOutbox->hasAwaitedMessages());
}

std::optional<ZentraCocoaError> ZentraCocoaDisplay::check(const QList<ZentraCocoaDisplayMapping>& mappings,
                                                          const QList<ZentraCocoaDisplayHead>& heads) {
    if (!skyloom::isMainThread()) {
        return invalidMapping(QStringLiteral("Widgets can be mapped on the main thread only"));
    }
    QSet<QWidget*> widgets;
    for (const auto& mapping : mappings) {
        if (!mapping.view()) {
            return invalidMapping(QStringLiteral("A mapping has no widget"));
        }
        if (widgets.contains(mapping.view())) {
            return invalidMapping(QStringLiteral("A widget is mapped twice"));
        }
        widgets.insert(mapping.view());
        if (mapping.headIndex() >= static_cast<quint64>(heads.size())) {
            return invalidMapping(QStringLiteral("Head %1 is not part of the current layout of %2 heads")
                                      .arg(mapping.headIndex())
                                      .arg(heads.size()));
        }
    }
    return std::nullopt;
}

// The same widgets onto the same heads, each head as large as its picture: the views keep their pictures and the
// instance is not told, since a new mapping has it draw every head it shows anew. A layout answered again as it was
// (the adapter asks for one when it connects and the viewer asks again as it starts) is mapped this way. After the
// connection ended, a mapping is sent whole again: the next connection's instance has none, and the pictures were let
// go.
bool ZentraCocoaDisplay::mapsAsBefore(const QList<ZentraCocoaDisplayMapping>& mappings,
                                      const QList<ZentraCocoaDisplayHead>& heads, quint64 closedBefore) const {
    if (mappings.isEmpty() || mappings.size() != fViews.size() || fMappedAfterClosed != closedBefore) {
        return false;
    }
    for (qsizetype index = 0; index < mappings.size(); ++index) {
        const auto& view = fViews.at(index);
        const auto& mapping = mappings.at(index);
        if (!view || view->widget() != mapping.view() || view->headIndex() != mapping.headIndex()) {
            return false;
        }
        const auto& head = heads.at(static_cast<qsizetype>(mapping.headIndex()));
        if (view->pictureSize() != QSize(static_cast<int>(head.width()), static_cast<int>(head.height()))) {
            return false;
        }
    }
    return true;
}

void ZentraCocoaDisplay::releaseViews() {
    for (const auto& view : std::as_const(fViews)) {
        if (view) {
            view->release();
            delete view;
        }
    }
    fViews.clear();
}

void ZentraCocoaDisplay::sendMap(const QList<quint32>& heads) {
    QJsonArray indices;
    for (const auto head : heads) {
        indices.append(static_cast<qint64>(head));
    }
    fOutbox->send(QJsonObject{{wire::kType, wire::kDisplayMap}, {wire::kHeads, indices}});
}

void ZentraCocoaDisplay::sendStreamingMode() {
    fOutbox->send(
        QJsonObject{{wire::kType, wire::kStreamingMode}, {wire::kMode, static_cast<qint64>(streamingMode())}});
}

} // namespace zentra
