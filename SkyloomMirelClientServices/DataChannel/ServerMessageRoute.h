#pragma once

#include "QuaselDataChannelMessages_types.h"

#include <string>

namespace skyloom {

// Where a server message of one type goes: a reply to the request waiting for
// its request id, a notification to the notification delegate. Each type's
// message travels in a field of its own of the ServerMessage.
struct ServerMessageRoute {
    enum class Handling { reply, notification };

    // The route of a type; none for a value outside the enumeration.
    static const ServerMessageRoute* of(quasel::ServerMessageType::type type);

    // The message's class, used as the object type in errors and logs.
    const char* className;
    Handling handling;
    // Whether the type's field is present in the message.
    bool (*isPresent)(const quasel::ServerMessage& message);
    // The request id of a reply's message, or the log description of a
    // notification's message; only called when the field is present.
    std::string (*detail)(const quasel::ServerMessage& message);
};

} // namespace skyloom
