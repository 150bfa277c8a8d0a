#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace skyloom::simulator {

// The program inside the simulated instance that talks to the client over custom channels. The server hands it
// every channel message of an accepted session, with a way to answer on the same channel of the same session.
// Called on the server's thread.
class StreamingInstanceAgent {
public:
    using Reply = std::function<void(const QByteArray&)>;

    virtual ~StreamingInstanceAgent() = default;

    virtual void onChannelMessage(const QString& channelNamespace, const QString& name, const QByteArray& message,
                                  const Reply& reply) = 0;
};

} // namespace skyloom::simulator
