#pragma once

#include "Models/StartCatalogRequestEntity.h"
#include "Models/StartStreamingRequestEntity.h"

#include <string>

namespace skyloom {

// Where the portal bridge hands the portal page's requests, decoded. Called on
// the main thread.
class IQuaselPortalJSBridgeDelegate {
public:
    virtual ~IQuaselPortalJSBridgeDelegate() = default;

    virtual void onStartCatalog(const StartCatalogRequestEntity& request) = 0;
    // `url` is the page to open in the system browser.
    virtual void onRedirectToHome(const std::string& url) = 0;
    virtual void onStartStreaming(const StartStreamingRequestEntity& request) = 0;
};

} // namespace skyloom
