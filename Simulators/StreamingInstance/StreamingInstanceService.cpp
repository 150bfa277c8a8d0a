/*
 * Makes each service a child of its session, so both go together.
 */
#include "StreamingInstanceService.h"

#include "StreamingInstanceSession.h"

namespace skyloom::simulator {

StreamingInstanceService::StreamingInstanceService(StreamingInstanceSession* session)
    : QObject(session), fSession(session) {}

} // namespace skyloom::simulator
