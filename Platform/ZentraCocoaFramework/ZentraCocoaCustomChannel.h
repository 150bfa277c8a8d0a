#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace zentra {

// A named two-way message pipe carried inside a connection, identified by (namespace, name). Hand the channels to a
// client before connecting; the instance opens them once the connection stands (status 0) and the connection's end
// closes them (status 1). Open for derivation: a subclass installs its own handlers.
//
// Threads: the setters may be called from any thread (a mutex guards the fields); the handlers run on the
// framework's worker thread, never inside a call of the caller.
class ZentraCocoaCustomChannel {
public:
    enum Status : qint32 { StatusOpened = 0, StatusClosed = 1 };

    // The largest message a channel hands on; a larger one from the instance is dropped on arrival.
    static constexpr qsizetype kMaxMessageSize = 4 * 1024 * 1024;

    using MessageHandler = std::function<void(const QByteArray&)>;
    using StatusHandler = std::function<void(qint32)>;

    ZentraCocoaCustomChannel() = default;
    virtual ~ZentraCocoaCustomChannel() = default;
    ZentraCocoaCustomChannel(const ZentraCocoaCustomChannel&) = delete;
    ZentraCocoaCustomChannel& operator=(const ZentraCocoaCustomChannel&) = delete;

    // Absent until set.
    std::optional<QString> getNamespace() const;
    void setNamespace(const QString& channelNamespace);
    std::optional<QString> name() const;
    void setName(const QString& name);

    void setMessageHandler(MessageHandler handler);
    void setStatusHandler(StatusHandler handler);

    // Called by the framework on its worker thread.
    void deliverMessage(const QByteArray& message) const;
    void deliverStatus(qint32 status) const;

private:
    mutable std::mutex fMutex;
    std::optional<QString> fNamespace;
    std::optional<QString> fName;
    MessageHandler fMessageHandler;
    StatusHandler fStatusHandler;
};

} // namespace zentra
