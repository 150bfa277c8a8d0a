#pragma once

#include <string>

namespace skyloom {

// The installation's client id and the User-Agent text of portal requests.
class ISkyloomClientIdProvider {
public:
    virtual ~ISkyloomClientIdProvider() = default;

    virtual std::string getUserAgent() = 0;
    virtual std::string getClientId() = 0;
};

} // namespace skyloom
