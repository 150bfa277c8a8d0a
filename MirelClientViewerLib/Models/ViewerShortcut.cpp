/*
 * Joins the raw values of modifiers and key into one text.
 */
#include "Models/ViewerShortcut.h"

namespace skyloom {

std::string ViewerShortcut::description() const {
    return std::string(rawValue(fType)) + "+" + std::string(rawValue(fKey));
}

} // namespace skyloom
