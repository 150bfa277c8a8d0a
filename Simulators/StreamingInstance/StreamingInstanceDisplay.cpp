#include "StreamingInstanceDisplay.h"

#include "StreamingInstanceSession.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPainter>
#include <QTime>

#include <algorithm>

namespace skyloom::simulator {

using zentra::ZentraCocoaDisplayHead;
using zentra::ZentraCocoaWireProtocol;
namespace wire = zentra::wire;

StreamingInstanceDisplay::StreamingInstanceDisplay(StreamingInstanceSession* session,
                                                   zentra::ZentraCocoaDisplayCaps caps)
    : StreamingInstanceService(session), logger(LogManager::defaultLogger()), fCaps(caps) {
    fTimer.setInterval(kFrameIntervalMs);
    connect(&fTimer, &QTimer::timeout, this, &StreamingInstanceDisplay::sendFrames);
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
    return {wire::kLayoutRequest, wire::kDisplayMap, wire::kStreamingMode, wire::kKeyEvent, wire::kPointerEvent};
}

void StreamingInstanceDisplay::onMessage(const QJsonObject& message) {
    const auto type = ZentraCocoaWireProtocol::typeOf(message);
    if (type == wire::kLayoutRequest) {
        onLayoutRequest(message);
    } else if (type == wire::kDisplayMap) {
        onDisplayMap(message);
    } else if (type == wire::kStreamingMode) {
        fLossless = ZentraCocoaWireProtocol::integer(message, wire::kMode).value_or(1) != 0;
        fPictures.clear();
        LOG_INFO(logger, "Streaming mode: {}", fLossless ? "best quality" : "best responsiveness");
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
    fLayout = withinCaps(*heads);
    fPictures.clear();
    LOG_INFO(logger, "Layout of {} heads in force ({} asked for)", fLayout.size(), heads->size());
    session().send(
        QJsonObject{{wire::kType, wire::kLayout}, {wire::kHeads, ZentraCocoaWireProtocol::encodeHeads(fLayout)}});
    emit layoutAnswered(static_cast<int>(fLayout.size()));
    updateTimer();
}

void StreamingInstanceDisplay::onDisplayMap(const QJsonObject& message) {
    fShownHeads.clear();
    for (const auto& value : message.value(wire::kHeads).toArray()) {
        const auto index = value.toInteger(-1);
        if (index >= 0 && index < static_cast<qint64>(fCaps.max_heads) &&
            !fShownHeads.contains(static_cast<int>(index))) {
            fShownHeads.append(static_cast<int>(index));
        }
    }
    LOG_INFO(logger, "{} heads shown by the client", fShownHeads.size());
    updateTimer();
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
    for (const auto& head : heads) {
        if (fitting.size() == static_cast<qsizetype>(fCaps.max_heads)) {
            break;
        }
        if (head.width() == 0 || head.height() == 0) {
            continue;
        }
        fitting.append(ZentraCocoaDisplayHead(head.name(), head.isPrimary(), head.x(), head.y(),
                                              std::min(head.width(), fCaps.max_head_width),
                                              std::min(head.height(), fCaps.max_head_height), head.dpi()));
    }
    return fitting;
}

void StreamingInstanceDisplay::updateTimer() {
    const bool anyShown =
        std::any_of(fShownHeads.begin(), fShownHeads.end(), [this](int index) { return index < fLayout.size(); });
    if (anyShown && !fTimer.isActive()) {
        fTimer.start();
        sendFrames();
    } else if (!anyShown) {
        fTimer.stop();
    }
}

void StreamingInstanceDisplay::sendFrames() {
    for (const auto index : std::as_const(fShownHeads)) {
        if (index >= fLayout.size()) {
            continue;
        }
        const auto& head = fLayout.at(index);
        const QJsonObject header{{wire::kHead, index},
                                 {wire::kWidth, static_cast<qint64>(head.width())},
                                 {wire::kHeight, static_cast<qint64>(head.height())},
                                 {wire::kFormat, fLossless ? QStringLiteral("png") : QStringLiteral("jpeg")}};
        session().sendBinary(ZentraCocoaWireProtocol::encodeBinary(wire::kDisplayFrame, header, encodedPicture(index)));
    }
}

QByteArray StreamingInstanceDisplay::encodedPicture(int index) {
    const auto& head = fLayout.at(index);
    const QStringList lines{
        QStringLiteral("Head %1 (%2)").arg(QString::number(index), head.name()),
        QStringLiteral("%1 x %2").arg(head.width()).arg(head.height()),
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
        QStringLiteral("Key: %1").arg(fLastKey.isEmpty() ? QStringLiteral("none") : fLastKey),
        QStringLiteral("Pointer: %1").arg(fLastPointer.isEmpty() ? QStringLiteral("none") : fLastPointer)};
    auto& cached = fPictures[index];
    if (cached.lines == lines && !cached.encoded.isEmpty()) {
        return cached.encoded;
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    picture(index, lines).save(&buffer, fLossless ? "PNG" : "JPG", fLossless ? -1 : 80);
    cached = {lines, encoded};
    return encoded;
}

QImage StreamingInstanceDisplay::picture(int index, const QStringList& lines) const {
    const auto& head = fLayout.at(index);
    QImage image(static_cast<int>(head.width()), static_cast<int>(head.height()), QImage::Format_RGB32);
    image.fill(headColor(index));
    QPainter painter(&image);
    auto font = painter.font();
    font.setPixelSize(std::max(10, image.height() / 30));
    painter.setFont(font);
    painter.setPen(Qt::white);
    const auto lineHeight = painter.fontMetrics().lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.drawText(lineHeight, lineHeight * static_cast<int>(i + 1), lines.at(i));
    }
    return image;
}

} // namespace skyloom::simulator
