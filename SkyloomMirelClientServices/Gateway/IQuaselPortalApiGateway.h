#pragma once

#include "Models/CatalogModel.h"
#include "Models/EndSessionModel.h"
#include "Models/GetFeedBackUrlResponseModel.h"
#include "Models/GetSessionsModel.h"
#include "Models/RegionalSettingResponseModel.h"
#include "Models/RegionalSettingsRequest.h"
#include "Models/SendFeedBackModel.h"
#include "Models/SendFeedbackRequest.h"
#include "Models/StackModel.h"
#include "Models/ThemeModel.h"
#include "Models/UserSessionModel.h"

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The outcome of a ping, which never fails. A ping that got no answer (no
// route, a refused connection, a time-out) tells nothing about the sign-in:
// it is neither a success nor a failure.
struct PingResult {
    bool success = false;
    std::optional<std::string> errorMessage;
    bool answered = true;
};

// The typed operations of the portal's HTTP API. Each blocks until the answer
// is in (call it off the main thread) and, but for the ping, fails only with
// QuaselPortalApiError. An empty or undecodable answer body of a successful
// call gives no model.
class IQuaselPortalApiGateway {
public:
    virtual ~IQuaselPortalApiGateway() = default;

    virtual std::optional<GetSessionsModel> getSessions() = 0;
    virtual std::optional<StackModel> getStack() = 0;
    virtual std::optional<ThemeModel> getTheme() = 0;
    // Never absent: an answer without catalogs gives the empty list.
    virtual std::vector<CatalogModel> getCatalogs() = 0;
    virtual std::optional<UserSessionModel> launchUserSession(bool isFleet,
                                                              const std::optional<std::string>& fleetName) = 0;
    virtual std::optional<EndSessionModel> endUserSessionAsync() = 0;
    virtual std::optional<UserSessionModel> describeUserSession(const std::string& userSessionId) = 0;
    virtual std::optional<RegionalSettingResponseModel>
    setPersistedRegionalSettingsAsync(const RegionalSettingsRequest& request) = 0;
    // Takes over the answer's cookies into the shared settings; never fails.
    virtual PingResult pingAsync() = 0;
    virtual std::optional<GetFeedBackUrlResponseModel> getFeedbackUrl() = 0;
    virtual std::optional<SendFeedBackModel> sendFeedbackAsync(const SendFeedbackRequest& request) = 0;
};

} // namespace skyloom
