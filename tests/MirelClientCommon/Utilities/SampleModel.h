#pragma once

#include "Utilities/JsonUtility.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::test {

// A model shaped like the wire models: optional fields under their own keys.
struct SampleModel : Clonable<SampleModel> {
    std::optional<std::string> name;
    std::optional<bool> flag;
    std::optional<std::uint16_t> port;
    std::optional<double> ratio;
    std::optional<std::vector<std::string>> tags;

    std::string description() const { return describeAsJson(*this, "SampleModel"); }
};

inline void to_json(nlohmann::json& j, const SampleModel& s) {
    j = nlohmann::json::object();
    json::writeOptional(j, "name", s.name);
    json::writeOptional(j, "flag", s.flag);
    json::writeOptional(j, "port", s.port);
    json::writeOptional(j, "ratio", s.ratio);
    json::writeOptional(j, "tags", s.tags);
}

inline void from_json(const nlohmann::json& j, SampleModel& s) {
    json::requireObject(j, "SampleModel");
    json::readOptional(j, "name", s.name);
    json::readOptional(j, "flag", s.flag);
    json::readOptional(j, "port", s.port);
    json::readOptional(j, "ratio", s.ratio);
    json::readOptional(j, "tags", s.tags);
}

} // namespace skyloom::test
