#pragma once

#include "StreamingInstanceService.h"
#include "Logging/LogManager.h"
#include "ZentraCocoaDisplayCaps.h"
#include "ZentraCocoaDisplayHead.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTimer>

namespace skyloom::simulator {

// The display of one session: answers layout requests with the layout it puts in force (at most the most heads, each
// at most the largest size), and while the client shows heads of that layout sends each of them as a test picture at
// a steady rate: the head's colour, index and size, a clock, and the last key and pointer event received. Pictures
// are lossless (PNG) in the best-quality streaming mode and compressed (JPEG) in the best-responsiveness mode; one
// is made again only when its content changes.
//
// Threads: lives on the server's thread, as a child of its session.
class StreamingInstanceDisplay : public StreamingInstanceService {
    Q_OBJECT
public:
    static constexpr int kFrameIntervalMs = 100;

    StreamingInstanceDisplay(StreamingInstanceSession* session, zentra::ZentraCocoaDisplayCaps caps);

    // The background colour of head index's pictures.
    static QColor headColor(int index);
    // The caps announced to the client when the session is accepted.
    static QJsonObject describe(const zentra::ZentraCocoaDisplayCaps& caps);

    QStringList handledMessageTypes() const override;
    void onMessage(const QJsonObject& message) override;

signals:
    void layoutAnswered(int heads);
    void keyEventReceived(int head, const QString& key, bool pressed);
    void pointerEventReceived(int head, const QString& action, int x, int y, const QString& button);

private:
    void onLayoutRequest(const QJsonObject& message);
    void onDisplayMap(const QJsonObject& message);
    void onKeyEvent(const QJsonObject& message);
    void onPointerEvent(const QJsonObject& message);
    QList<zentra::ZentraCocoaDisplayHead> withinCaps(const QList<zentra::ZentraCocoaDisplayHead>& heads) const;
    void updateTimer();
    void sendFrames();
    QByteArray encodedPicture(int index);
    QImage picture(int index, const QStringList& lines) const;

    struct Picture {
        QStringList lines;
        QByteArray encoded;
    };

    LoggerPtr logger;
    const zentra::ZentraCocoaDisplayCaps fCaps;
    QList<zentra::ZentraCocoaDisplayHead> fLayout;
    QList<int> fShownHeads;
    bool fLossless = true;
    QString fLastKey;
    QString fLastPointer;
    QHash<int, Picture> fPictures;
    QTimer fTimer;
};

} // namespace skyloom::simulator
