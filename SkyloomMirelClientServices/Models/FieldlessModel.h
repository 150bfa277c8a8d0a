#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <string>

namespace skyloom {

// The shape of an answer model without fields: it encodes as an empty object
// and decodes from any object, reading no key.
template <class Derived> struct FieldlessModel : Clonable<Derived> {
    friend void to_json(nlohmann::json& j, const Derived&) { j = nlohmann::json::object(); }
    friend void from_json(const nlohmann::json&, Derived&) {}
};

} // namespace skyloom
