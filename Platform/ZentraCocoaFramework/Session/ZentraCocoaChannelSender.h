#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

namespace zentra {

class ZentraCocoaOutbox;

// Sends a client's custom-channel messages, in the order given. A message larger than kPartBytes goes in parts, each
// handed over only while the connection has room for bulk bytes (ZentraCocoaConnection::bulkRoom), so that a large
// message goes at the link's pace and pings, frame acknowledgements and input leave between its parts; the messages
// sent meanwhile wait behind it. What waits when the connection ends is dropped with its channels.
//
// Threads: any thread sends; parts are handed over on the worker thread. A mutex guards the waiting messages, and is
// held while a message is handed to the outbox, so that none overtakes another.
class ZentraCocoaChannelSender : public std::enable_shared_from_this<ZentraCocoaChannelSender> {
public:
    static constexpr qsizetype kPartBytes = 12 * 1024;

    explicit ZentraCocoaChannelSender(std::shared_ptr<ZentraCocoaOutbox> outbox);

    // True when the message was handed to a standing connection, or waits for one that stands.
    bool send(const QString& channelNamespace, const QString& name, const QByteArray& message);

private:
    struct Waiting {
        QString channelNamespace;
        QString name;
        QByteArray message;
        qsizetype sent = 0;
    };

    // Hands over what the connection has room for; on the worker thread.
    void pump();
    // Hands over the next part of the first waiting message, or the whole of a small one; with the lock held.
    bool sendNext();

    const std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    std::mutex fMutex;
    std::deque<Waiting> fWaiting;
};

} // namespace zentra
