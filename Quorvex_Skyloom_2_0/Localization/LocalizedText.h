#pragma once

#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"

#include <QString>

namespace skyloom {

// A translation key's text in the user's language, for a widget.
inline QString localized(const TranslationLabels& key) {
    return QString::fromStdString(key.localized());
}

inline QString localized(const TranslationMessages& key) {
    return QString::fromStdString(key.localized());
}

inline QString localized(const TranslationErrorMessages& key) {
    return QString::fromStdString(key.localized());
}

} // namespace skyloom
