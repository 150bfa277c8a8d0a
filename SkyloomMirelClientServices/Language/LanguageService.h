#pragma once

#include "Language/ILanguageService.h"
#include "Logging/LogManager.h"

#include <map>

namespace skyloom {

// A fixed table of the offered languages. Immutable: any thread.
class LanguageService : public ILanguageService {
public:
    LanguageService();

    std::vector<LanguageEntity> getSupportedLanguages() const override;
    std::optional<LanguageEntity> getLanguageByCode(const std::string& code) const override;
    std::optional<LanguageEntity> getLanguageByName(const std::string& name) const override;

private:
    LoggerPtr logger;
    std::map<std::string, LanguageEntity> codeLanguageMap;
};

} // namespace skyloom
