#include "StreamingInstanceDisplay.h"

#include "Display/ZentraCocoaBackgroundWork.h"
#include "StreamingInstanceFrameEncoder.h"
#include "StreamingInstanceSession.h"
#include "StreamingInstanceTestPicture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>
#include <QThreadPool>
#include <QTime>

#include <algorithm>

namespace skyloom::simulator {

using zentra::ZentraCocoaDisplayFrame;
using zentra::ZentraCocoaDisplayHead;
using zentra::ZentraCocoaWireProtocol;
namespace wire = zentra::wire;

namespace {

// One pool for the encodings of every display of the process. Its threads run below the usual priority, so nothing
// may wait for them: a display going away leaves its encodings behind instead of waiting for them to finish.
QThreadPool* encodingPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setObjectName(QStringLiteral("StreamingInstanceEncode"));
        created->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
        // Encodings left behind finish before the application goes.
        qAddPostRoutine([] { encodingPool()->waitForDone(); });
        return created;
    }();
    return pool;
}

} // namespace

// Where an encoding hands its frame back: it lives on the display's thread and outlasts the display for as long as an
// encoding holds it. The display is forgotten on that same thread, so the encoding threads, which run below the
// usual priority, never hold anything the display's thread could wait for.
struct StreamingInstanceDisplay::Mailbox : QObject {
    StreamingInstanceDisplay* display = nullptr;
};

StreamingInstanceDisplay::StreamingInstanceDisplay(StreamingInstanceSession* session, Settings settings)
    : StreamingInstanceService(session), logger(LogManager::defaultLogger()), fSettings(settings),
      fMailbox(new Mailbox, [](Mailbox* mailbox) {
          // An encoding may let go of the mailbox after the display's thread has ended (the instances went with their
          // thread), when a deferred deletion would never run: the mailbox and the calls queued to it would stay.
          const auto* thread = mailbox->thread();
          if (thread == nullptr || thread->isFinished()) {
              delete mailbox;
              return;
          }
          mailbox->deleteLater();
      }) {
    fMailbox->display = this;
    fTimer.setInterval(std::max(1, fSettings.frameIntervalMs));
    connect(&fTimer, &QTimer::timeout, this, &StreamingInstanceDisplay::tick);
}

// Encodings still running finish on their own; their results are dropped.
StreamingInstanceDisplay::~StreamingInstanceDisplay() {
    fMailbox->display = nullptr;
}

QColor StreamingInstanceDisplay::headColor(int index) {
    static const QList<QColor> colors{QColor(31, 78, 121), QColor(46, 125, 50), QColor(142, 36, 170),
                                      QColor(191, 87, 0)};
    return colors.at(index % colors.size());
}

QJsonObject StreamingInstanceDisplay::describe(const zentra::ZentraCocoaDisplayCaps& caps) {
    return QJsonObject{{wire::kMaxHeadWidth, static_cast<qint64>(caps.max_head_width)},
                       {wire::kMaxHeadHeight, static_cast<qint64>(caps.max_head_height)},
                       {wire::kMaxHeads, static_cast<qint64>(caps.max_heads)}};
}

QStringList StreamingInstanceDisplay::handledMessageTypes() const {
    return {wire::kLayoutRequest, wire::kDisplayMap, wire::kStreamingMode,
            wire::kFrameAck,      wire::kKeyEvent,   wire::kPointerEvent};
}

void StreamingInstanceDisplay::onMessage(const QJsonObject& message) {
    const auto type = ZentraCocoaWireProtocol::typeOf(message);
    if (type == wire::kLayoutRequest) {
        onLayoutRequest(message);
    } else if (type == wire::kDisplayMap) {
        onDisplayMap(message);
    } else if (type == wire::kFrameAck) {
        onFrameAck(message);
    } else if (type == wire::kStreamingMode) {
        fLossless = ZentraCocoaWireProtocol::integer(message, wire::kMode).value_or(1) != 0;
        LOG_INFO(logger, "Streaming mode: {}", fLossless ? "best quality" : "best responsiveness");
        restartStreams();
    } else if (type == wire::kKeyEvent) {
        onKeyEvent(message);
    } else if (type == wire::kPointerEvent) {
        onPointerEvent(message);
    }
}

void StreamingInstanceDisplay::onLayoutRequest(const QJsonObject& message) {
    const auto heads = ZentraCocoaWireProtocol::decodeHeads(message.value(wire::kHeads));
    if (!heads) {
        LOG_WARNING(logger, "Unreadable layout request ignored");
        return;
    }
    auto layout = withinCaps(*heads);
    const bool changed = layout != fLayout;
    fLayout = std::move(layout);
    LOG_INFO(logger, "Layout of {} heads in force ({} asked for)", fLayout.size(), heads->size());
    session().send(
        QJsonObject{{wire::kType, wire::kLayout}, {wire::kHeads, ZentraCocoaWireProtocol::encodeHeads(fLayout)}});
    emit layoutAnswered(static_cast<int>(fLayout.size()));
    // A layout asked for again as it is changes no head: the heads shown keep their pictures, as a display whose
    // screens stay as they were does not draw them anew.
    if (changed) {
        restartStreams();
    }
}

void StreamingInstanceDisplay::onDisplayMap(const QJsonObject& message) {
    fShownHeads.clear();
    for (const auto& value : message.value(wire::kHeads).toArray()) {
        const auto index = value.toInteger(-1);
        if (index >= 0 && index < static_cast<qint64>(fSettings.caps.max_heads) &&
            !fShownHeads.contains(static_cast<int>(index))) {
            fShownHeads.append(static_cast<int>(index));
        }
    }
    LOG_INFO(logger, "{} heads shown by the client", fShownHeads.size());
    restartStreams();
}

void StreamingInstanceDisplay::onFrameAck(const QJsonObject& message) {
    const auto head = ZentraCocoaWireProtocol::integer(message, wire::kHead);
    const auto number = ZentraCocoaWireProtocol::unsignedInteger(message, wire::kFrameNumber, 1ULL << 53);
    const auto stream = head ? fStreams.find(static_cast<int>(*head)) : fStreams.end();
    if (stream == fStreams.end() || !number || *number > stream->sent) {
        return;
    }
    stream->acknowledged = std::max(stream->acknowledged, *number);
    forgetInFlight(*stream, stream->acknowledged);
    for (auto index : fStreams.keys()) {
        trySend(index);
    }
}

void StreamingInstanceDisplay::forgetInFlight(Stream& stream, quint64 upTo) {
    while (!stream.inFlight.empty() && stream.inFlight.front().first <= upTo) {
        fBytesInFlight -= stream.inFlight.front().second;
        stream.inFlight.pop_front();
    }
}

void StreamingInstanceDisplay::onKeyEvent(const QJsonObject& message) {
    const auto head = static_cast<int>(ZentraCocoaWireProtocol::integer(message, wire::kHead).value_or(-1));
    const auto key = ZentraCocoaWireProtocol::text(message, wire::kKey).value_or(QString());
    const bool pressed = ZentraCocoaWireProtocol::boolean(message, wire::kPressed).value_or(false);
    fLastKey = QStringLiteral("%1 %2").arg(pressed ? "press" : "release", key);
    LOG_DEBUG(logger, "Key {} on head {}", fLastKey.toStdString(), head);
    emit keyEventReceived(head, key, pressed);
}

void StreamingInstanceDisplay::onPointerEvent(const QJsonObject& message) {
    const auto head = static_cast<int>(ZentraCocoaWireProtocol::integer(message, wire::kHead).value_or(-1));
    const auto action = ZentraCocoaWireProtocol::text(message, wire::kAction).value_or(QString());
    const auto x = static_cast<int>(ZentraCocoaWireProtocol::integer(message, wire::kX).value_or(0));
    const auto y = static_cast<int>(ZentraCocoaWireProtocol::integer(message, wire::kY).value_or(0));
    const auto button = ZentraCocoaWireProtocol::text(message, wire::kButton).value_or(QString());
    fLastPointer = QStringLiteral("%1 %2 at %3, %4").arg(action, button, QString::number(x), QString::number(y));
    LOG_DEBUG(logger, "Pointer {} on head {}", fLastPointer.toStdString(), head);
    emit pointerEventReceived(head, action, x, y, button);
}

// At most the most heads, each at most the largest size; a head without area is left out.
QList<ZentraCocoaDisplayHead> StreamingInstanceDisplay::withinCaps(const QList<ZentraCocoaDisplayHead>& heads) const {
    QList<ZentraCocoaDisplayHead> fitting;
    const auto& caps = fSettings.caps;
    for (const auto& head : heads) {
        if (fitting.size() == static_cast<qsizetype>(caps.max_heads)) {
            break;
        }
        if (head.width() == 0 || head.height() == 0) {
            continue;
        }
        fitting.append(ZentraCocoaDisplayHead(head.name(), head.isPrimary(), head.x(), head.y(),
                                              std::min(head.width(), caps.max_head_width),
                                              std::min(head.height(), caps.max_head_height), head.dpi()));
    }
    return fitting;
}

// Every shown head of the layout starts over with a new picture, sent whole; frames still unacknowledged are
// forgotten, as the client starts over too.
void StreamingInstanceDisplay::restartStreams() {
    QHash<int, Stream> streams;
    for (const auto index : std::as_const(fShownHeads)) {
        if (index >= fLayout.size()) {
            continue;
        }
        const auto& head = fLayout.at(index);
        Stream stream;
        stream.picture = std::make_shared<StreamingInstanceTestPicture>(
            QSize(static_cast<int>(head.width()), static_cast<int>(head.height())), headColor(index));
        stream.generation = fNextGeneration++;
        const auto previous = fStreams.constFind(index);
        if (previous != fStreams.cend()) {
            stream.sent = previous->sent;
            stream.acknowledged = previous->sent;
            stream.encoding = previous->encoding;
        }
        streams.insert(index, stream);
    }
    for (auto& dropped : fStreams) {
        forgetInFlight(dropped, dropped.sent);
    }
    fStreams = std::move(streams);
    if (!fStreams.isEmpty()) {
        emit headsStartedOver(static_cast<int>(fStreams.size()));
    }
    updateTimer();
    for (auto index : fStreams.keys()) {
        trySend(index);
    }
}

void StreamingInstanceDisplay::updateTimer() {
    if (fStreams.isEmpty() || fSettings.frameIntervalMs == 0) {
        fTimer.stop();
    } else if (!fTimer.isActive()) {
        fTimer.start();
    }
}

void StreamingInstanceDisplay::tick() {
    ++fStep;
    for (auto stream = fStreams.begin(); stream != fStreams.end(); ++stream) {
        stream->due = true;
        trySend(stream.key());
    }
}

// Draws and encodes the head's next frame on the pool when something changed, no encoding of the head runs and the
// client has acknowledged enough of its frames; otherwise the changes wait for the next chance.
void StreamingInstanceDisplay::trySend(int index) {
    auto stream = fStreams.find(index);
    if (stream == fStreams.end() || stream->encoding || !stream->due ||
        stream->sent - stream->acknowledged >= kMaxFramesInFlight ||
        (!stream->inFlight.empty() && fBytesInFlight >= kMaxBytesInFlight)) {
        return;
    }
    if (fSettings.frameIntervalMs == 0) {
        ++fStep;
    }
    stream->encoding = true;
    stream->due = false;
    const bool full = std::exchange(stream->full, false);
    const auto number = stream->sent + 1;
    const auto& head = fLayout.at(index);
    StreamingInstanceTestPicture::Content content{
        QStringLiteral("Head %1 (%2)").arg(QString::number(index), head.name()),
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
        fLastKey.isEmpty() ? QStringLiteral("none") : fLastKey,
        fLastPointer.isEmpty() ? QStringLiteral("none") : fLastPointer,
        fStep,
        fSettings.wholePictureChanges};
    const auto codec = fLossless ? ZentraCocoaDisplayFrame::Codec::Lossless : ZentraCocoaDisplayFrame::Codec::Jpeg;
    encodingPool()->start([mailbox = fMailbox, picture = stream->picture, generation = stream->generation, index,
                           number, full, content, codec]() mutable {
        zentra::ZentraCocoaBackgroundWork::enter();
        const auto changed = picture->draw(content);
        const auto frame = StreamingInstanceFrameEncoder::encode(static_cast<quint32>(index), number, picture->image(),
                                                                 changed, full, codec, encodingPool());
        // The call holds no reference of its own: the mailbox is its receiver, and a deleted receiver's queued calls
        // are dropped. The mailbox's end is only asked for (deleteLater) once this task lets it go.
        // The picture goes back with the call, so that it ends on the display's thread whether the call runs or is
        // dropped: once its display is gone, this task may hold its last reference, and freeing a whole picture here
        // would hold the allocator's lock, which the display's thread needs too, while it hands the memory back; on a
        // busy machine this lowered thread may be stopped right there.
        auto* box = mailbox.get();
        QMetaObject::invokeMethod(
            box,
            [box, index, generation, number, frame, picture = std::move(picture)] {
                if (auto* display = box->display) {
                    display->onEncoded(index, generation, number, frame);
                }
            },
            Qt::QueuedConnection);
    });
}

void StreamingInstanceDisplay::onEncoded(int index, quint64 generation, quint64 number, const QByteArray& frame) {
    auto stream = fStreams.find(index);
    if (stream == fStreams.end()) {
        return;
    }
    stream->encoding = false;
    if (stream->generation == generation) {
        session().sendBinary(frame);
        stream->sent = number;
        stream->inFlight.emplace_back(number, frame.size());
        fBytesInFlight += frame.size();
        stream->due = fSettings.frameIntervalMs == 0;
    }
    trySend(index);
}

} // namespace skyloom::simulator
