#pragma once

#include "Models/ViewerRect.h"
#include "Screens/ScreenRotation.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace skyloom {

// One local monitor, a snapshot made by ScreenProvider. The frame is in global
// screen coordinates with the origin at the lower left of the primary screen
// and y growing upwards, in points. Shared by reference (std::shared_ptr);
// copies are made with clone(). Read and written on one thread at a time.
class ScreenEntity : public Clonable<ScreenEntity> {
public:
    ScreenEntity() = default;
    ScreenEntity(std::string screenName, ViewerRect screenFrame, bool screenIsPrimary, ScreenRotation screenRotation,
                 double screenScalingFactor);

    std::string screenName;
    ViewerRect screenFrame;
    bool screenIsPrimary = false;
    ScreenRotation screenRotation = ScreenRotation::Degree0;
    // Device pixels per point (2.0 on a high-density display).
    double screenScalingFactor = 1.0;

    const std::string& getName() const { return screenName; }
    // Moves the frame's origin; the size stays.
    void setOrigin(double x, double y);
    // Minimum x, minimum y, width and height are each exactly equal; nothing else is compared.
    bool hasSameFrame(const ScreenEntity& other) const;
    // The entity's JSON text, or "<description.failed!>".
    std::string description() const;

    // "Empty", zero frame, not primary, Degree0, scale 1.0: one instance for the
    // process, standing for a missing screen. Constant, so no holder can move it.
    static const std::shared_ptr<const ScreenEntity>& empty();
};

// {"screenName", "screenFrame": [[x, y], [width, height]], "screenIsPrimary",
// "screenRotation": 0..3, "screenScalingFactor"}; all keys required.
void to_json(nlohmann::json& json, const ScreenEntity& entity);
void from_json(const nlohmann::json& json, ScreenEntity& entity);

} // namespace skyloom
