#pragma once

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace skyloom {

// Keeps one running client per user and hands it the launch URLs of later starts.
//
// The running client holds a lock file beside the socket, in the user's runtime folder, for as long as it lives: the
// system lets it go when the process ends, however it ends, so a start that cannot take the lock knows a client is
// alive (stopped, busy or still starting) and never runs as a second one. A start that takes the lock becomes the
// running client and listens on the socket (only the user may connect).
//
// On the socket a start sends UTF-8 lines, one URL each, the activation token its launcher gave it (if any) on a line
// of its own after "activation-token ", and an empty line that ends the message; a start without URLs asks to see the
// client. The token goes only to a client that says it reads tokens: it holds a lock of its own on the lock file's
// first byte, which the system lets go with it. A client of the version before holds none; it took the token's line
// for a line of another scheme, and did nothing for a start that had no URL beside it. The running client answers
// each whole message at once, before it follows any:
// - "+": taken. It follows the URLs exactly once, as soon as it can (a start during start-up or while the licence
//   window is open is kept until launching has finished). It follows them only once the "+" has reached the start.
// - ".": held. The client is quitting, or asks whether to; it repeats "." every `holdBeatMs` while the quit waits.
//   A quit that is cancelled takes the held message ("+"); one that goes on closes the connection without it, and the
//   start waits for the client to end, to follow the URLs as the client that runs next.
// A start that hears nothing for `answerTimeoutMs` takes the client for hung and says so; it runs no client of its own.
// It shuts its reading first: a "+" that came before is taken as the answer, and none can come after, so a message
// the start gave up on is never followed, by this client or any other. A start that finds the lock held but nobody
// listening waits up to `endTimeoutMs` for the client to end, as a held start whose quit went on does.
//
// Starts of earlier versions, which end their message by closing the connection, are followed too; a connection that
// closes having sent nothing is a probe and does nothing. When no client holds the lock but an earlier version's
// client answers on the socket, a start hands its URLs over in that form and ends.
//
// A message is at most 64 KiB. At most `maximumConnections` starts are heard or held at once: a new one takes the
// place of the one being heard that has been quiet the longest, and one that sends nothing for the idle time is
// closed. At most `maximumKept` messages wait to be followed.
// Main thread only, apart from `handOff`, which a start calls before it has an event loop.
class SingleInstanceChannel : public QObject {
    Q_OBJECT

public:
    // Follows a start's URLs; none asks to see the client.
    using Receiver = std::function<void(const std::vector<std::string>& urls)>;
    // True while the client is quitting or asks the user whether to: a start is then held.
    using QuitCheck = std::function<bool()>;

    enum class Start {
        // The running client took the URLs: this start ends.
        handedOver,
        // No client runs: this start is the running client now and listens for later starts.
        runsHere,
        // A client runs but did not answer in time: this start ends without running a client.
        notAnswering,
    };

    static constexpr qsizetype maximumMessageSize = 64 * 1024;
    static constexpr qsizetype maximumConnections = 8;
    static constexpr qsizetype maximumKept = 32;
    // Well above the time a start takes to send its message.
    static constexpr int defaultIdleTimeoutMs = 10000;
    // How long a start waits for the running client's answer, and for each of its signs of life while held: a client
    // whose event loop turns answers at once, and one still starting within a few seconds.
    static constexpr int answerTimeoutMs = 5000;
    // How often a held start hears that the quit still waits.
    static constexpr int holdBeatMs = 1000;
    // How long a start waits for a client that no longer listens to end (its quit went on, or was granted): the quit
    // stops the work under way within 3 s, and tears down after that.
    static constexpr int endTimeoutMs = 15000;

    // "skyloom-client.socket" in the user's runtime folder; empty when there
    // is no runtime folder.
    static QString defaultServerPath();

    explicit SingleInstanceChannel(QString serverPath = defaultServerPath(), QObject* parent = nullptr,
                                   int idleTimeoutMs = defaultIdleTimeoutMs);
    ~SingleInstanceChannel() override;

    // Hands the URLs (possibly none) and the activation token (none when empty) to the running client, or becomes the
    // running client when none lives, listening from then on if it can. Blocks, within the bounds above: the start has
    // no window yet.
    Start handOff(const std::vector<std::string>& urls, const std::string& activationToken = {});
    // Takes the lines that carry an activation token out of a message's lines: the token of the last, or none (empty).
    static std::string takeActivationToken(std::vector<std::string>& lines);
    // Becomes the running client, unless it is already: takes the lock and listens. False when another client holds the
    // lock or an earlier version's client answers on the socket, or the socket cannot be opened.
    bool listen();
    // Later starts are no longer heard; held starts are let go to wait for the next client, and what was kept is
    // dropped. The lock stays until the channel goes, with the process.
    void stopListening();
    void setReceiver(Receiver receiver);
    void setQuitCheck(QuitCheck quitCheck);

    const QString& serverPath() const { return fServerPath; }
    // The starts being heard now.
    qsizetype connectionCount() const { return static_cast<qsizetype>(fConnections.size()); }
    // The taken messages that wait for the receiver.
    qsizetype pendingCount() const { return static_cast<qsizetype>(fPending.size()); }

    // A start came while the client quits, and waits for the quit to end or be cancelled; the activation token it
    // carries (none when empty) goes with what comes forward now, and not with what the start asks once the quit is
    // cancelled: a compositor takes a token once.
    Q_SIGNAL void startHeld(const std::string& activationToken);
    // A start was taken before there is a receiver to follow it (the client is starting, or a first start's licence
    // agreement waits for the user), and is kept until there is one; likewise, the activation token it carries goes
    // with what comes forward now, and not with what the start asks once it is followed.
    Q_SIGNAL void startKept(const std::string& activationToken);

private:
    enum class Lock { taken, heldElsewhere, unavailable };
    enum class Answer { taken, closed, silent };

    // A message held during a quit, with the start that waits for it unless it ended its message by closing.
    struct Held {
        std::vector<std::string> urls;
        QPointer<QLocalSocket> start;
    };

    Lock takeLock();
    // Whether the client that holds the lock reads activation tokens.
    bool holderReadsTokens() const;
    bool olderClientAnswers() const;
    bool listenOnSocket();
    // A start of this version's conversation with the running client, once connected.
    Answer talk(QLocalSocket& socket, const QByteArray& message, bool& held) const;
    // Whether the running client's "+" came before this start stopped listening for it; none can come after.
    static bool takenBeforeGivingUp(QLocalSocket& socket);
    // Hands the URLs over in the form an earlier version's client reads: the lines, ended by closing.
    bool handOffToOlderClient(const std::vector<std::string>& urls) const;

    void accept();
    // Closes the start being heard that has been quiet the longest; false when every place holds a start that waits.
    bool makeRoom();
    void listenTo(QLocalSocket* socket);
    // Closes the connection without taking what it sent.
    void drop(QLocalSocket* socket);
    // A whole message: taken at once, or held while the client quits.
    void take(QLocalSocket* socket, std::vector<std::string> urls);
    void hold(QLocalSocket* socket, std::vector<std::string> urls);
    // Takes the message with "+", and follows it once the start has that answer.
    void answer(QLocalSocket* socket, std::vector<std::string> urls);
    void beat();
    void follow(std::vector<std::string> urls);
    // Follows the first kept message, once every start whose message has already arrived was answered: following
    // may keep the loop busy for seconds (the web engine's set-up), and those starts wait for their answer meanwhile.
    void followNext();
    void hearWhatArrived();
    bool isQuitting() const;
    bool isFull() const;

    QString fServerPath;
    int fIdleTimeoutMs;
    int fLock = -1;
    QLocalServer fServer;
    // The starts being heard, each with the time since it last sent.
    std::map<QLocalSocket*, QElapsedTimer> fConnections;
    Receiver fReceiver;
    QuitCheck fQuitCheck;
    std::vector<std::vector<std::string>> fPending;
    std::vector<Held> fHeld;
    QTimer fHoldBeat;
    QTimer fFollowNext;
};

} // namespace skyloom
