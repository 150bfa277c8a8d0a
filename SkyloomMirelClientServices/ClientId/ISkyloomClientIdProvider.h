#pragma once

#include <string>

namespace skyloom {

// The persistent client id of this installation and the User-Agent text of
// portal requests.
class ISkyloomClientIdProvider {
public:
    virtual ~ISkyloomClientIdProvider() = default;

    virtual std::string getClientId() = 0;
    virtual std::string getUserAgent() = 0;
};

} // namespace skyloom
