/*
 * Holds the current client behind a mutex; get() returns a shared copy, so a caller's client stays
 * alive even if exchange() replaces it meanwhile.
 */
#include "Adapter/ZentraCurrentClient.h"

#include "Threading/MainThread.h"

#include <QtGlobal>

#include <utility>

namespace skyloom {

ZentraCurrentClient::ClientPtr ZentraCurrentClient::get() const {
    std::lock_guard lock(fMutex);
    return fClient;
}

ZentraCurrentClient::ClientPtr ZentraCurrentClient::exchange(ClientPtr client) {
    Q_ASSERT(isMainThread());
    std::lock_guard lock(fMutex);
    return std::exchange(fClient, std::move(client));
}

} // namespace skyloom
