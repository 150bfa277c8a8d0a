/*
 * Accepts TCP connections and runs the server side of TLS on them, emitting linkEncrypted for each
 * link whose handshake completes. Until then a link deletes itself when its connection ends; after
 * that the receiver of the signal answers for it. Silence and write rate go to the links open at
 * the time, and the rate is kept for later ones too.
 */
#include "StreamingInstanceListener.h"

#include "StreamingInstanceLink.h"

#include <QTimer>

namespace skyloom::simulator {

StreamingInstanceListener::StreamingInstanceListener(QSslConfiguration tls, QObject* parent)
    : QTcpServer(parent), logger(LogManager::defaultLogger()), fTls(std::move(tls)) {}

QList<StreamingInstanceLink*> StreamingInstanceListener::links() const {
    QList<StreamingInstanceLink*> open;
    for (const auto& link : fLinks) {
        if (link) {
            open.append(link);
        }
    }
    return open;
}

void StreamingInstanceListener::setSilent(bool silent) {
    // Without a socket to listen on (closed, or never opened) there is nothing to pause.
    if (isListening()) {
        if (silent) {
            pauseAccepting();
        } else {
            resumeAccepting();
        }
    }
    for (auto* link : links()) {
        link->setSilent(silent);
    }
}

void StreamingInstanceListener::setWriteRate(qint64 bytesPerSecond) {
    fWriteRate = bytesPerSecond;
    for (auto* link : links()) {
        link->setWriteRate(bytesPerSecond);
    }
}

void StreamingInstanceListener::incomingConnection(qintptr descriptor) {
    auto* link = new StreamingInstanceLink(this);
    if (!link->setSocketDescriptor(descriptor)) {
        LOG_WARNING(logger, "A connection could not be taken: {}", link->errorString().toStdString());
        link->deleteLater();
        return;
    }
    // Null entries of destroyed links are cleared out with each new connection, which keeps the
    // list from growing over a long run.
    fLinks.removeAll(nullptr);
    fLinks.append(link);
    // The TLS session tickets and the upgrade answer are small writes that would otherwise wait for the client's
    // delayed acknowledgement.
    link->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    link->setSslConfiguration(fTls);
    link->setWriteRate(fWriteRate);
    // A client that leaves before its handshake is done, or runs into the timeout below, has no
    // WebSocket yet to dispose of its link.
    connect(link, &QAbstractSocket::disconnected, link, &QObject::deleteLater);
    connect(link, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const auto& error : errors) {
            LOG_WARNING(logger, "TLS error with a client: {}", error.errorString().toStdString());
        }
    });
    // A child of the link, so it cannot fire for one that is gone.
    auto* handshake = new QTimer(link);
    handshake->setSingleShot(true);
    connect(handshake, &QTimer::timeout, link, [this, link] {
        LOG_WARNING(logger, "No TLS handshake within {} ms: connection closed", kHandshakeTimeoutMs);
        link->abort();
    });
    connect(link, &QSslSocket::encrypted, this, [this, link, handshake] {
        handshake->deleteLater();
        // The WebSocket takes the link over from here, its end included.
        disconnect(link, &QAbstractSocket::disconnected, link, &QObject::deleteLater);
        emit linkEncrypted(link);
    });
    handshake->start(kHandshakeTimeoutMs);
    // Comes last, once the certificate is set and the handlers are connected.
    link->startServerEncryption();
}

} // namespace skyloom::simulator
