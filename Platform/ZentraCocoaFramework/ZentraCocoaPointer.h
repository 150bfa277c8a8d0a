#pragma once

#include "Session/ZentraCocoaSessionPart.h"

#include <memory>
#include <mutex>

namespace zentra {

class ZentraCocoaOutbox;

// The pointer of a client. Relative positioning is offered by the instance when a connection stands; the client
// only states its wish (prefersRelativePosition), and the instance reports whether relative mode is in force.
//
// Threads: any thread may call it; a mutex guards the fields, which the worker thread updates from the instance's
// messages.
class ZentraCocoaPointer : public ZentraCocoaSessionPart {
public:
    explicit ZentraCocoaPointer(std::shared_ptr<ZentraCocoaOutbox> outbox);

    // Whether a Control-click is sent as a right click by the display's input.
    bool controlClickAsRightClick() const;
    void setControlClickAsRightClick(bool enabled);

    // False while no connection stands.
    bool supportsRelativePosition() const;
    bool prefersRelativePosition() const;
    // Remembered, and sent to the instance while a connection stands and on every new connection.
    void setPrefersRelativePosition(bool prefers);
    bool relativePositionActive() const;

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    void sendMode();

    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    mutable std::mutex fMutex;
    bool fControlClickAsRightClick = true;
    bool fSupportsRelativePosition = false;
    bool fPrefersRelativePosition = false;
    bool fRelativePositionActive = false;
};

} // namespace zentra
