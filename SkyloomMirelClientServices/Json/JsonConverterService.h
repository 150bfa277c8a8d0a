#pragma once

#include "Json/IJsonConverterService.h"
#include "Logging/LogManager.h"

namespace skyloom {

// The one JSON converter: a thin layer over the shared JsonUtility. Holds no
// mutable state, so any thread may call it.
class JsonConverterService : public IJsonConverterService {
public:
    JsonConverterService();

    std::string encodeToString(const AnyEncodable& value) const override;
    std::string encode(const AnyEncodable& value) const override;
    void decodeInto(const std::string& bytes, const AnyDecodable& target) const override;

private:
    LoggerPtr logger;
    const JsonUtility& jsonUtility;
};

} // namespace skyloom
