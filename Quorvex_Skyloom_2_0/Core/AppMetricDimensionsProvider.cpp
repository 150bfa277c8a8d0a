/*
 * Builds the list of dimensions attached to the application's metrics. Four entries are made on
 * every call from the client id, the platform and the application version; the account id joins
 * them when the user context has one.
 */
#include "Core/AppMetricDimensionsProvider.h"

#include "Metrics/MetricDimensions.h"
#include "Utilities/StringExtensions.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace skyloom {

namespace {

using WatchtrelClientTypes::Dimension;

Dimension dimension(std::string_view name, std::string value) {
    return Dimension{std::string(name), std::move(value)};
}

} // namespace

AppMetricDimensionsProvider::AppMetricDimensionsProvider(
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider,
    std::shared_ptr<INimbaraAccountIdSource> currentUserContext)
    : skyloomClientIdProvider(std::move(skyloomClientIdProvider)), currentUserContext(std::move(currentUserContext)) {}

WatchtrelClientTypes::Dimensions AppMetricDimensionsProvider::getCommonDimensions() const {
    // Values are read at call time, so an application version of "2.0.1" set before the call
    // appears as "Version 2.0.1".
    WatchtrelClientTypes::Dimensions dimensions{
        dimension(MetricDimensions::cid, skyloomClientIdProvider->getClientId()),
        dimension(MetricDimensions::clientType, std::string(MetricDimensions::macOS)),
        dimension(MetricDimensions::osVersion, QSysInfo::prettyProductName().toStdString()),
        dimension(MetricDimensions::clientVersion, "Version " + QCoreApplication::applicationVersion().toStdString()),
    };
    // Held in a local so that the value tested is the value sent. Absent and blank ids add no
    // entry, leaving four dimensions.
    const auto accountId = currentUserContext->nimbaraAccountId();
    if (!isNilOrBlank(accountId)) {
        dimensions.push_back(dimension(MetricDimensions::nimbaraAccountId, *accountId));
    }
    return dimensions;
}

} // namespace skyloom
