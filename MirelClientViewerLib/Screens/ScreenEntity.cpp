/*
 * Holds a screen's values and carries them to and from JSON. Writing builds the object field by
 * field; reading fills a separate entity and hands it over only when every field has been
 * accepted. description uses both directions, so its text comes from a copy that has passed the
 * reading checks.
 */
#include "Screens/ScreenEntity.h"

#include "Utilities/JsonFields.h"

namespace skyloom {

namespace {

ViewerRect frameFromJson(const nlohmann::json& json) {
    std::vector<std::vector<double>> parts;
    json::readRequired(json, "screenFrame", parts);
    // Checked before indexing, since the parts may have any length. [[0, 0], [1920, 1080]] passes;
    // a flat list of four numbers does not have this shape.
    if (parts.size() != 2 || parts[0].size() != 2 || parts[1].size() != 2) {
        throw json::JsonTypeError("screenFrame: expected [[x, y], [width, height]]");
    }
    return {parts[0][0], parts[0][1], parts[1][0], parts[1][1]};
}

} // namespace

ScreenEntity::ScreenEntity(std::string screenName, ViewerRect screenFrame, bool screenIsPrimary,
                           ScreenRotation screenRotation, double screenScalingFactor)
    : screenName(std::move(screenName)), screenFrame(screenFrame), screenIsPrimary(screenIsPrimary),
      screenRotation(screenRotation), screenScalingFactor(screenScalingFactor) {}

void ScreenEntity::setOrigin(double x, double y) {
    screenFrame.x = x;
    screenFrame.y = y;
}

bool ScreenEntity::hasSameFrame(const ScreenEntity& other) const {
    return screenFrame.minX() == other.screenFrame.minX() && screenFrame.minY() == other.screenFrame.minY() &&
           screenFrame.width == other.screenFrame.width && screenFrame.height == other.screenFrame.height;
}

std::string ScreenEntity::description() const {
    // Not through JsonUtility's encoder: its failure message asks for this very description.
    try {
        // The round trip runs the checks of from_json on the entity's own values; an exception on
        // the way ends in the marker text below.
        const nlohmann::json copy = nlohmann::json(*this).get<ScreenEntity>();
        auto text = json_detail::dumpStrict(copy);
        return isValidUtf8(text) ? text : std::string();
    } catch (const std::exception&) {
        return "<description.failed!>";
    }
}

const std::shared_ptr<const ScreenEntity>& ScreenEntity::empty() {
    // Built on the first call and kept until the process ends; C++ makes this initialisation
    // happen once even with concurrent callers.
    static const auto emptyEntity =
        std::make_shared<const ScreenEntity>("Empty", ViewerRect{}, false, ScreenRotation::Degree0, 1.0);
    return emptyEntity;
}

void to_json(nlohmann::json& json, const ScreenEntity& entity) {
    const auto& frame = entity.screenFrame;
    json = nlohmann::json::object();
    json["screenName"] = entity.screenName;
    // Becomes an array of two arrays, such as [[0, 56], [1280, 1024]], the shape that
    // frameFromJson requires.
    json["screenFrame"] = {{frame.x, frame.y}, {frame.width, frame.height}};
    json["screenIsPrimary"] = entity.screenIsPrimary;
    json["screenRotation"] = rawValue(entity.screenRotation);
    json["screenScalingFactor"] = entity.screenScalingFactor;
}

void from_json(const nlohmann::json& json, ScreenEntity& entity) {
    json::requireObject(json, "ScreenEntity");
    // Every read below may throw. Decoding into a local keeps the caller's entity unchanged when
    // one of them does.
    ScreenEntity decoded;
    json::readRequired(json, "screenName", decoded.screenName);
    decoded.screenFrame = frameFromJson(json);
    json::readRequired(json, "screenIsPrimary", decoded.screenIsPrimary);
    // Read as a plain number so that a value such as 7 reaches the range check instead of becoming
    // an enumerator that does not exist.
    long long rotation = 0;
    json::readRequired(json, "screenRotation", rotation);
    const auto parsedRotation = screenRotationFromRawValue(rotation);
    if (!parsedRotation) {
        throw json::JsonTypeError("screenRotation: " + std::to_string(rotation) + " is not a rotation");
    }
    decoded.screenRotation = *parsedRotation;
    json::readRequired(json, "screenScalingFactor", decoded.screenScalingFactor);
    entity = std::move(decoded);
}

} // namespace skyloom
