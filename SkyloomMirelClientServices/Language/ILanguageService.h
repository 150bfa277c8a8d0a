#pragma once

#include "Language/LanguageEntity.h"

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The user-interface languages the client offers.
class ILanguageService {
public:
    virtual ~ILanguageService() = default;

    virtual std::vector<LanguageEntity> getSupportedLanguages() const = 0;
    // Looked up trimmed and without regard to case.
    virtual std::optional<LanguageEntity> getLanguageByCode(const std::string& code) const = 0;
    virtual std::optional<LanguageEntity> getLanguageByName(const std::string& name) const = 0;
};

} // namespace skyloom
