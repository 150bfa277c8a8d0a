#pragma once

#include <QSizeF>

#include <cstdint>
#include <optional>

namespace skyloom {

class ProtocolDisplayLayoutUpdateAdapter {
public:
    virtual ~ProtocolDisplayLayoutUpdateAdapter() = default;

    // Asks the instance for the layout the viewer wants; throws ProtocolAdapterError.
    virtual void requestNewLayout(bool multiScreens) = 0;
    virtual bool isImageScalingActive() = 0;
    virtual std::optional<QSizeF> getMaxDisplayResolution() = 0;
    virtual std::optional<std::uint32_t> getMaxDisplayHeads() = 0;
    virtual bool isLayoutUpdateSupported() const = 0;
};

} // namespace skyloom
