#pragma once

#include "Events/ViewerDisconnectEvent.h"
#include "Models/ViewerTranslateType.h"
#include "Types/ProtocolDisconnectReasonCode.h"

#include <string>

namespace skyloom {

// A text the viewer shows: its translation table, key and English default.
struct ViewerText {
    ViewerTranslateType type;
    std::string key;
    std::string defaultText;
};

// The connection-state texts shown over the streaming windows and the
// classification of a disconnect, in one place so that every text goes
// through the translation request. Stateless: any thread.
namespace viewer_connection_texts {

ViewerText connecting();
ViewerText reconnecting();
ViewerText connected();
ViewerText disconnecting();
ViewerText disconnected();
ViewerText resizing();

// Who ended the connection and why, as the viewer reports it, for each of the
// adapter's thirteen reasons.
struct DisconnectClassification {
    ViewerDisconnectOrigin origin;
    ViewerDisconnectReason reason;
};
DisconnectClassification classify(ProtocolDisconnectReasonCode code);

// The text left over the windows after a disconnect; empty for a normal end. A reconnect answered with an HTTP error
// status by the instance's side is the service's failure, whatever dropped the connection first.
ViewerText finalText(const ViewerDisconnectEvent& event);

} // namespace viewer_connection_texts
} // namespace skyloom
