#pragma once

#include <QImage>

#include <optional>
#include <string>

namespace skyloom {

// One launchable entry of a catalog, shared (std::shared_ptr) between the
// catalog, the catalog page and the applications menu. Only the main thread
// sets the icon image once the entity has been handed to the pages.
class CatalogApplicationEntity {
public:
    CatalogApplicationEntity(std::string appName, std::string displayName, std::string iconUrl, std::string appId,
                             std::string appSourceQid, std::string launchPath, bool isDynamic);

    const std::string& appName() const { return fAppName; }
    // The display name, or the app name when it is blank; trimmed.
    std::string displayName() const;
    const std::string& iconUrl() const { return fIconUrl; }
    // The id, or the app name when it is blank.
    const std::string& appId() const;
    const std::string& appSourceQid() const { return fAppSourceQid; }
    const std::string& launchPath() const { return fLaunchPath; }
    bool isDynamic() const { return fIsDynamic; }
    const std::optional<QImage>& iconImage() const { return fIconImage; }
    void setIconImage(std::optional<QImage> iconImage) { fIconImage = std::move(iconImage); }

private:
    std::string fAppName;
    std::string fDisplayName;
    std::string fIconUrl;
    std::string fAppId;
    std::string fAppSourceQid;
    std::string fLaunchPath;
    bool fIsDynamic;
    std::optional<QImage> fIconImage;
};

} // namespace skyloom
