#pragma once

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Core/INimbaraAccountIdSource.h"
#include "Metrics/ICommonDimensionProvider.h"

#include <memory>

namespace skyloom {

// The dimensions every metric of the application carries, in this order:
// "CID" (the client id), "ClientType" ("macOS", which the service expects),
// "OsVersion" (the distribution's pretty name, e.g. "Debian GNU/Linux 12
// (bookworm)"), "ClientVersion" ("Version " + the application version), and
// "NimbaraAccountId" once the signed-in user's account id is known and not
// blank. Built afresh on every call, on whichever thread emits a metric; the
// account id is read once per call, as one snapshot.
class AppMetricDimensionsProvider : public ICommonDimensionProvider {
public:
    AppMetricDimensionsProvider(std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider,
                                std::shared_ptr<INimbaraAccountIdSource> currentUserContext);

    WatchtrelClientTypes::Dimensions getCommonDimensions() const override;

private:
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider;
    std::shared_ptr<INimbaraAccountIdSource> currentUserContext;
};

} // namespace skyloom
