#pragma once

#include "StreamingInstanceService.h"
#include "Logging/LogManager.h"
#include "ZentraCocoaDisplayCaps.h"
#include "ZentraCocoaDisplayHead.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTimer>

#include <deque>
#include <memory>

namespace skyloom::simulator {

class StreamingInstanceTestPicture;

// The display of one session: answers layout requests with the layout it puts in force (at most the most heads, each
// at most the largest size), and while the client shows heads of that layout streams each of them as a test picture
// (the head's colour, index and size, a clock, a moving marker, and the last key and pointer event received).
// A frame carries only what changed since the head's previous frame, lossless in the best-quality streaming mode and
// JPEG in the best-responsiveness mode; the whole picture goes after a new mapping, layout or mode. At most a few
// frames of a head are on their way unacknowledged: while the client lags, changes pile up into the next frame
// instead of frames piling up in the socket. Pictures are drawn and encoded on a pool, off the server's thread, at a
// lower priority than it, so that control and channel messages never wait behind them.
//
// Threads: lives on the server's thread, as a child of its session; each head's picture is handed to one encoding
// at a time on the pool, and the result comes back to the server's thread. Going away never waits for an encoding.
class StreamingInstanceDisplay : public StreamingInstanceService {
    Q_OBJECT
public:
    struct Settings {
        zentra::ZentraCocoaDisplayCaps caps;
        int frameIntervalMs = 100;
        bool wholePictureChanges = false;
    };

    static constexpr quint64 kMaxFramesInFlight = 2;
    // Beyond one frame per head, the session's unacknowledged frames stay below this many bytes, so that a control
    // or channel message never queues behind much picture data.
    static constexpr qsizetype kMaxBytesInFlight = 1024 * 1024;

    StreamingInstanceDisplay(StreamingInstanceSession* session, Settings settings);
    ~StreamingInstanceDisplay() override;

    // The background colour of head index's pictures.
    static QColor headColor(int index);
    // The caps announced to the client when the session is accepted.
    static QJsonObject describe(const zentra::ZentraCocoaDisplayCaps& caps);

    QStringList handledMessageTypes() const override;
    void onMessage(const QJsonObject& message) override;

signals:
    void layoutAnswered(int heads);
    // The heads shown start over with whole new pictures (drawn and encoded whole), as after a new mapping.
    void headsStartedOver(int heads);
    void keyEventReceived(int head, const QString& key, bool pressed);
    void pointerEventReceived(int head, const QString& action, int x, int y, const QString& button);

private:
    // One shown head's stream. A new generation starts with a new picture and a full frame; results of an older
    // generation's encoding are dropped.
    struct Stream {
        std::shared_ptr<StreamingInstanceTestPicture> picture;
        quint64 generation = 0;
        quint64 sent = 0;
        quint64 acknowledged = 0;
        bool encoding = false;
        bool due = true;
        bool full = true;
        std::deque<std::pair<quint64, qsizetype>> inFlight; // frame number, bytes
    };

    void onLayoutRequest(const QJsonObject& message);
    void onDisplayMap(const QJsonObject& message);
    void onFrameAck(const QJsonObject& message);
    void onKeyEvent(const QJsonObject& message);
    void onPointerEvent(const QJsonObject& message);
    QList<zentra::ZentraCocoaDisplayHead> withinCaps(const QList<zentra::ZentraCocoaDisplayHead>& heads) const;
    void restartStreams();
    void forgetInFlight(Stream& stream, quint64 upTo);
    void updateTimer();
    void tick();
    void trySend(int index);
    void onEncoded(int index, quint64 generation, quint64 number, const QByteArray& frame);

    LoggerPtr logger;
    const Settings fSettings;
    QList<zentra::ZentraCocoaDisplayHead> fLayout;
    QList<int> fShownHeads;
    QHash<int, Stream> fStreams;
    quint64 fNextGeneration = 1;
    quint64 fStep = 0;
    qsizetype fBytesInFlight = 0;
    bool fLossless = true;
    QString fLastKey;
    QString fLastPointer;
    QTimer fTimer;
    struct Mailbox;
    std::shared_ptr<Mailbox> fMailbox;
};

} // namespace skyloom::simulator
