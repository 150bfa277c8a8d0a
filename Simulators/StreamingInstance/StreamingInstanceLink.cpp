#include "StreamingInstanceLink.h"

#include <algorithm>

namespace skyloom::simulator {

StreamingInstanceLink::StreamingInstanceLink(QObject* parent) : QSslSocket(parent) {
    fPump.setInterval(kPumpIntervalMs);
    connect(&fPump, &QTimer::timeout, this, &StreamingInstanceLink::pump);
}

// Signals carry what the network brought to the WebSocket over the link: blocked, it hears nothing, though the bytes
// keep coming in below it. Once unblocked it is told of what came meanwhile, and of a connection that ended.
void StreamingInstanceLink::setSilent(bool silent) {
    if (fSilent == silent) {
        return;
    }
    fSilent = silent;
    blockSignals(silent);
    if (silent) {
        fPump.stop();
        return;
    }
    pump();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (bytesAvailable() > 0) {
                emit readyRead();
            }
            if (state() != QAbstractSocket::ConnectedState) {
                emit stateChanged(state());
                emit disconnected();
            }
        },
        Qt::QueuedConnection);
}

void StreamingInstanceLink::setWriteRate(qint64 bytesPerSecond) {
    fWriteRate = std::max<qint64>(bytesPerSecond, 0);
    pump();
}

void StreamingInstanceLink::writeAround(const QByteArray& bytes) {
    QSslSocket::writeData(bytes.constData(), bytes.size());
}

void StreamingInstanceLink::cut() {
    fHeld.clear();
    fPump.stop();
    if (fSilent) {
        skip(bytesAvailable());
        fSilent = false;
        blockSignals(false);
    }
    abort();
}

qint64 StreamingInstanceLink::bytesToWrite() const {
    return QSslSocket::bytesToWrite() + fHeld.size();
}

qint64 StreamingInstanceLink::writeData(const char* data, qint64 size) {
    if (!fSilent && fWriteRate == 0 && fHeld.isEmpty()) {
        return QSslSocket::writeData(data, size);
    }
    fHeld.append(data, size);
    pump();
    return size;
}

void StreamingInstanceLink::pump() {
    if (fSilent || fHeld.isEmpty()) {
        fPump.stop();
        return;
    }
    qint64 allowed = fHeld.size();
    if (fWriteRate > 0) {
        if (!fPump.isActive()) {
            // The first bytes of a slow write go at once; then as much as the time since allows.
            fSincePump.start();
            fPump.start();
            allowed = std::min<qint64>(allowed, fWriteRate * kPumpIntervalMs / 1000);
        } else {
            allowed = std::min<qint64>(allowed, fWriteRate * fSincePump.restart() / 1000);
        }
    }
    if (allowed > 0) {
        QSslSocket::writeData(fHeld.constData(), allowed);
        fHeld.remove(0, allowed);
    }
    if (fHeld.isEmpty() && fWriteRate == 0) {
        fPump.stop();
    }
}

} // namespace skyloom::simulator
