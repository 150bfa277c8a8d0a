#pragma once

#include "Logging/LogManager.h"

#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>

namespace skyloom::simulator {

class StreamingInstanceLink;

// Where the simulated instance takes connections: each becomes a link (StreamingInstanceLink) that, once its TLS
// handshake is done, is handed on for the WebSocket's. The instance keeps hold of every link, so that it can make
// them silent or slow; while silent it takes no new connection either, which the system leaves waiting.
//
// Threads: lives on the server's thread.
class StreamingInstanceListener : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kHandshakeTimeoutMs = 10000;

    StreamingInstanceListener(QSslConfiguration tls, QObject* parent = nullptr);

    // The links still open.
    QList<StreamingInstanceLink*> links() const;
    void setSilent(bool silent);
    void setWriteRate(qint64 bytesPerSecond);

signals:
    void linkEncrypted(StreamingInstanceLink* link);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    LoggerPtr logger;
    const QSslConfiguration fTls;
    QList<QPointer<StreamingInstanceLink>> fLinks;
    qint64 fWriteRate = 0;
};

} // namespace skyloom::simulator
