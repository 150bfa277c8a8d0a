#pragma once

#include <QString>

#include <optional>
#include <string>

namespace skyloom {

// An optional UTF-8 text as the framework takes it.
inline std::optional<QString> toOptionalQString(const std::optional<std::string>& text) {
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

} // namespace skyloom
