#pragma once

#include "Catalog/ISkyloomCatalogService.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "Logging/LogManager.h"

#include <memory>

namespace skyloom {

// Fetches the theme, then the catalogs, through one gateway made per call,
// and turns the catalogs into the entities the pages show. A theme the
// portal cannot give is replaced by the built-in one. Keeps no state between
// calls, so calls may overlap on any threads.
class SkyloomCatalogService : public ISkyloomCatalogService {
public:
    static constexpr const char* desktopAppId = "qv2_desktopview";

    explicit SkyloomCatalogService(std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory);

    GetCatalogResponse getCatalogAsync(const GetCatalogRequest& request) override;

    // The theme built into the client, made anew on each use.
    static ThemeModel defaultTheme();

private:
    ThemeModel fetchTheme(IQuaselPortalApiGateway& gateway) const;
    static CatalogEntity makeCatalogEntity(std::uint64_t sequence, const CatalogModel& catalog);

    LoggerPtr logger;
    std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory;
};

} // namespace skyloom
