#pragma once

#include "Core/CurrentUserContext.h"
#include "Quorvex_Skyloom_2_0/Utilities/ManualTimerFactory.h"
#include "Threading/MainThread.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::test {

// Runs the main thread's queued work (what performOnMainThread queued).
inline void drainMainThread() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A context signed in to the portal, as the portal page leaves it.
inline std::shared_ptr<CurrentUserContext> signedInContext() {
    auto context = std::make_shared<CurrentUserContext>();
    StartCatalogRequestEntity request;
    request.ApiEndpoint = "https://portal.example/api";
    request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "csrf-secret");
    request.Region = "region-a";
    context->updatePortalContext(request, CookiesDict{});
    return context;
}

} // namespace skyloom::test
