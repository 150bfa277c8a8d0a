#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace skyloom {

// Keeps one running client per user. A start first offers its launch URLs to
// the running client over a local socket in the user's runtime folder (only
// the user may connect); when the running client confirms it took them, the
// start ends there. Otherwise the start becomes the running client and listens
// for later starts. A running client that is quitting refuses them: the start
// waits for it to end, then takes its place.
//
// On the socket a start sends UTF-8 lines, one URL each, and an empty line
// that ends the message; the running client answers one byte once its
// receiver took the URLs, and closes the connection without it when it did
// not. A start of an earlier version ends its message by closing the
// connection instead, and hears nothing.
//
// What arrives is buffered until a receiver is set, so nothing that comes in
// during start-up is lost; the start is answered once the receiver had it. A
// message is at most 64 KiB. At most `maximumConnections` starts are heard at
// once, and one that sends nothing for the idle time is closed: a start hands
// over within seconds, and a program holding connections open must not pile
// them up. A message still arriving when the channel goes away is dropped.
// Main thread only.
class SingleInstanceChannel : public QObject {
    Q_OBJECT

public:
    // True when the receiver took the URLs; a start whose URLs were not taken is told so.
    using Receiver = std::function<bool(const std::vector<std::string>& urls)>;

    static constexpr qsizetype maximumMessageSize = 64 * 1024;
    static constexpr qsizetype maximumConnections = 8;
    // Well above the hand-off's own wait for each step.
    static constexpr int defaultIdleTimeoutMs = 10000;

    // "skyloom-client.socket" in the user's runtime folder; empty when there
    // is no runtime folder.
    static QString defaultServerPath();

    explicit SingleInstanceChannel(QString serverPath = defaultServerPath(), QObject* parent = nullptr,
                                   int idleTimeoutMs = defaultIdleTimeoutMs);
    ~SingleInstanceChannel() override;

    // Hands the URLs (possibly none) to the running client; true when it
    // confirmed it took them. Waits at most `timeoutMs` for each step: the
    // start has no window yet.
    bool handOff(const std::vector<std::string>& urls, int timeoutMs = 3000) const;
    // Waits, at most `timeoutMs`, until no running client answers on the
    // socket any more; true when none does.
    bool waitForRunningClientToEnd(int timeoutMs) const;
    // Becomes the running client; false when the socket cannot be opened.
    bool listen();
    // Later starts are no longer heard, and what the starts being heard sent is dropped: they are not answered.
    void stopListening();
    void setReceiver(Receiver receiver);

    const QString& serverPath() const { return fServerPath; }
    // The starts being heard now.
    qsizetype connectionCount() const { return static_cast<qsizetype>(fConnections.size()); }
    // The starts whose URLs wait for the receiver, to be answered.
    qsizetype pendingCount() const { return static_cast<qsizetype>(fPending.size()); }

private:
    // URLs that wait for the receiver, with the start that sent them, to be answered.
    struct Pending {
        std::vector<std::string> urls;
        QPointer<QLocalSocket> start;
    };

    void accept();
    void listenTo(QLocalSocket* socket);
    // Closes the connection without delivering what it sent.
    void drop(QLocalSocket* socket);
    // The message is whole: the start is answered once the receiver had it, and heard no more.
    void take(QLocalSocket* socket, const QByteArray& message);
    // `start`, if any, is answered once the receiver had the URLs.
    void deliver(std::vector<std::string> urls, QLocalSocket* start);

    QString fServerPath;
    int fIdleTimeoutMs;
    QLocalServer fServer;
    std::set<QLocalSocket*> fConnections;
    Receiver fReceiver;
    std::vector<Pending> fPending;
};

} // namespace skyloom
