#pragma once

#include "Session/ZentraCocoaSessionPart.h"

#include <QDateTime>

#include <functional>
#include <mutex>
#include <optional>

namespace zentra {

// Hands the instance's idle warnings to the handler the client registered: the moment the instance will end the
// idle session, or no moment when the warning is withdrawn.
//
// Threads: the handler may be set from any thread (a mutex guards it) and runs on the worker thread.
class ZentraCocoaIdleWarning : public ZentraCocoaSessionPart {
public:
    using Handler = std::function<void(const std::optional<QDateTime>&)>;

    void setHandler(Handler handler);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    std::mutex fMutex;
    Handler fHandler;
};

} // namespace zentra
