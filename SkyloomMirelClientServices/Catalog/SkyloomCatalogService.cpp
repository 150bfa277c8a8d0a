/*
 * Answers a catalog request by asking the portal for the theme and then for the catalogs, and
 * converting the latter to entities. The two fetches differ in how they fail: a theme error ends
 * in the built-in theme, while an exception from the catalog fetch passes through to the caller.
 * The gateway is built from the endpoint, token and cookies of the request, so nothing from one
 * call carries over to the next.
 */
#include "Catalog/SkyloomCatalogService.h"

#include "Utilities/StringExtensions.h"

namespace skyloom {

namespace {

// The maker's public web site, where the default footer links point.
constexpr const char* makerWebSite = "https://www.quorvex.example";

FooterLinkModel footerLink(const std::string& label, const std::string& path) {
    FooterLinkModel link;
    link.dispalyName = label;
    link.footerLinkURL = std::string(makerWebSite) + path;
    return link;
}

// Fields the portal left out become empty strings, so the entity cannot tell a missing value from
// an empty one.
std::shared_ptr<CatalogApplicationEntity> applicationEntity(const ApplicationModel& application) {
    // The path can be missing at two levels: no launch details, or details without a path.
    const auto launchPath = application.launchDetails ? application.launchDetails->executablePath : std::nullopt;
    return std::make_shared<CatalogApplicationEntity>(
        application.name.value_or(""), application.displayName.value_or(""), application.iconURL.value_or(""),
        application.appId.value_or(""), application.appSourceQid.value_or(""), launchPath.value_or(""), false);
}

} // namespace

SkyloomCatalogService::SkyloomCatalogService(std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory)
    : logger(LogManager::defaultLogger()), quaselPortalGatewayFactory(std::move(quaselPortalGatewayFactory)) {}

ThemeModel SkyloomCatalogService::defaultTheme() {
    ThemeModel theme;
    theme.organizationLogoURL = "pack://application:,,,/Resources/skyloom-banner.png";
    theme.footerLinks = {footerLink("Nimbara Service Terms", "/service-terms/"),
                         footerLink("Learn More", "/skyloom2/")};
    return theme;
}

GetCatalogResponse SkyloomCatalogService::getCatalogAsync(const GetCatalogRequest& request) {
    // The endpoint is redacted before it reaches the log.
    LOG_DEBUG(logger, "getCatalogAsync ( endpoint: {} )", redactedUrl(request.apiEndpoint));
    const auto settings =
        std::make_shared<GatewaySettingsEntity>(request.apiEndpoint, request.csrfToken, request.cookiesDict);
    const auto gateway = quaselPortalGatewayFactory->create(settings);

    // The theme is taken before the catalogs are requested; a failure here costs the caller
    // nothing but the portal's own look.
    auto theme = fetchTheme(*gateway);
    LOG_TRACE(logger, "Theme received: {}", theme.description());
    const auto catalogs = gateway->getCatalogs();
    LOG_TRACE(logger, "Catalogs received. Count: {}", catalogs.size());

    GetCatalogResponse response{{}, std::move(theme), false};
    std::uint64_t sequence = 0;
    for (const auto& catalog : catalogs) {
        // Numbers start at 1 and follow the portal's order: three catalogs get 1, 2 and 3.
        response.catalogs.push_back(makeCatalogEntity(++sequence, catalog));
    }
    return response;
}

// A failed or empty theme fetch never fails the call.
ThemeModel SkyloomCatalogService::fetchTheme(IQuaselPortalApiGateway& gateway) const {
    std::optional<ThemeModel> theme;
    try {
        theme = gateway.getTheme();
    } catch (const std::exception&) {
        LOG_DEBUG(logger, "Failed to fetch themes");
    }
    // Reached with no value both after an exception and when the gateway had no theme to give, so
    // the two cases share the default.
    if (theme) {
        return *theme;
    }
    LOG_INFO(logger, "Generate and use default theme");
    return defaultTheme();
}

// Every application is listed, enabled or not; a fleet with a desktop view
// gets the desktop entry first.
CatalogEntity SkyloomCatalogService::makeCatalogEntity(std::uint64_t sequence, const CatalogModel& catalog) {
    CatalogEntity::Applications applications;
    // A flag the portal did not send counts as off.
    if (catalog.desktopViewEnabled.value_or(false)) {
        // This entry does not come from the portal's list; desktopAppId in the id field is what
        // tells it apart from an application. It has no icon, source or launch path.
        applications.push_back(
            std::make_shared<CatalogApplicationEntity>("Desktop", "Desktop", "", desktopAppId, "", "", false));
    }
    // A missing list is treated as an empty one, so the catalog is still returned, perhaps with
    // the desktop entry alone. The copy made by value_or lives until the loop ends.
    for (const auto& application : catalog.applications.value_or(std::vector<ApplicationModel>{})) {
        applications.push_back(applicationEntity(application));
    }
    return {sequence,
            catalog.fleetName,
            catalog.fleetType,
            catalog.dynamicApplicationCatalogEnabled,
            catalog.lifecycleHooksEnabled,
            catalog.desktopViewEnabled,
            std::move(applications)};
}

} // namespace skyloom
