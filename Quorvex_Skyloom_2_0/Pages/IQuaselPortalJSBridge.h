#pragma once

#include "Pages/IQuaselPortalJSBridgeDelegate.h"

#include <memory>

namespace skyloom {

// The portal page's script bridge, as the page that hosts the portal sees it.
class IQuaselPortalJSBridge {
public:
    virtual ~IQuaselPortalJSBridge() = default;

    virtual std::weak_ptr<IQuaselPortalJSBridgeDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<IQuaselPortalJSBridgeDelegate> delegate) = 0;
};

} // namespace skyloom
