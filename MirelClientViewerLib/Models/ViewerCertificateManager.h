#pragma once

#include <string>

namespace skyloom {

// A certificate holder the application hands over with the client info. The
// viewer carries it and does not read it.
class ViewerCertificateManager {
public:
    std::string value;
};

} // namespace skyloom
