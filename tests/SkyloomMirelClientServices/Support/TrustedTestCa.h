#pragma once

#include "Gateway/GatewayTransportConfiguration.h"
#include "TestSupport/TestCertificates.h"

namespace skyloom::test {

// The portal's HTTPS transport trusts the test CA for as long as this lives. Its settings are process-wide, so they
// are put back as they were when it goes, and the next test starts from the process's own.
class TrustedTestCa {
public:
    TrustedTestCa() : fPrevious(GatewayTransportConfiguration::current()) {
        GatewayTransportConfiguration configuration;
        configuration.caBundlePath = TestCertificates::shared().caCertificate;
        GatewayTransportConfiguration::setCurrent(configuration);
    }
    ~TrustedTestCa() { GatewayTransportConfiguration::setCurrent(fPrevious); }

    TrustedTestCa(const TrustedTestCa&) = delete;
    TrustedTestCa& operator=(const TrustedTestCa&) = delete;

private:
    GatewayTransportConfiguration fPrevious;
};

} // namespace skyloom::test
