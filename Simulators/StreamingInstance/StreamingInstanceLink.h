#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTimer>

namespace skyloom::simulator {

// One client connection of the simulated instance as the network carries it, under its WebSocket: the instance can
// make it go silent, as a network that drops everything or a host that hangs does, and slow, as a slow link is.
// While silent it hands nothing it receives to the WebSocket over it, which so neither reads the client's messages
// nor answers its pings, and writes nothing out; nothing is closed, and once it speaks again what was held goes on
// both ways. While slow it writes at most the given number of bytes a second, in order, pings' answers included.
//
// Threads: lives on the server's thread.
class StreamingInstanceLink : public QSslSocket {
    Q_OBJECT
public:
    explicit StreamingInstanceLink(QObject* parent = nullptr);

    void setSilent(bool silent);
    bool isSilent() const { return fSilent; }
    // 0: as fast as the network takes them.
    void setWriteRate(qint64 bytesPerSecond);
    // Writes the bytes to the network now, before whatever the link holds and even while silent, as a gateway in
    // front of the instance would; only between the WebSocket's frames.
    void writeAround(const QByteArray& bytes);
    // Forgets what was held either way and cuts the connection, as a network that fails does.
    void cut();
    qint64 bytesToWrite() const override;

protected:
    qint64 writeData(const char* data, qint64 size) override;

private:
    void pump();

    static constexpr int kPumpIntervalMs = 20;

    bool fSilent = false;
    qint64 fWriteRate = 0;
    // Written by the WebSocket, not yet handed to the network.
    QByteArray fHeld;
    QTimer fPump;
    QElapsedTimer fSincePump;
};

} // namespace skyloom::simulator
