#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <set>
#include <string>
#include <vector>

class QLocalSocket;

namespace skyloom {

// Keeps one running client per user. A start first offers its launch URLs to
// the running client over a local socket in the user's runtime folder (only
// the user may connect); when that works, the start ends there. Otherwise the
// start becomes the running client and listens for later starts.
//
// What arrives is buffered until a receiver is set, so nothing that comes in
// during start-up is lost. A message is at most 64 KiB of UTF-8 lines, one
// URL each. At most `maximumConnections` starts are heard at once, and one
// that sends nothing for the idle time is closed: a start hands over within
// seconds, and a program holding connections open must not pile them up. A
// message still arriving when the channel goes away is dropped. Main thread
// only.
class SingleInstanceChannel : public QObject {
    Q_OBJECT

public:
    using Receiver = std::function<void(const std::vector<std::string>& urls)>;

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

    // Hands the URLs (possibly none) to the running client; true when it took
    // them. Waits at most `timeoutMs`: the start has no window yet.
    bool handOff(const std::vector<std::string>& urls, int timeoutMs = 3000) const;
    // Becomes the running client; false when the socket cannot be opened.
    bool listen();
    // Later starts are no longer heard, and what the starts being heard sent is dropped.
    void stopListening();
    void setReceiver(Receiver receiver);

    const QString& serverPath() const { return fServerPath; }
    // The starts being heard now.
    qsizetype connectionCount() const { return static_cast<qsizetype>(fConnections.size()); }

private:
    void accept();
    void listenTo(QLocalSocket* socket);
    // Closes the connection without delivering what it sent.
    void drop(QLocalSocket* socket);
    void deliver(std::vector<std::string> urls);

    QString fServerPath;
    int fIdleTimeoutMs;
    QLocalServer fServer;
    std::set<QLocalSocket*> fConnections;
    Receiver fReceiver;
    std::vector<std::vector<std::string>> fPending;
};

} // namespace skyloom
