#pragma once

#include <filesystem>
#include <string>

namespace skyloom::test {

// A certificate authority and a server certificate for loopback servers, made
// with the openssl command the first time a test asks, in a temporary folder
// that lives as long as the test process. No key is ever committed.
//
// The server certificate names "localhost", "127.0.0.1" and any host under
// "skyloom.test", the neutral domain that tests resolve to loopback.
struct TestCertificates {
    std::filesystem::path caCertificate;        // PEM, hand to clients as the trusted store
    std::filesystem::path serverCertificate;    // PEM, chained to the CA
    std::filesystem::path serverKey;            // PEM
    std::filesystem::path untrustedCertificate; // self-signed, for refusal tests
    std::filesystem::path untrustedKey;

    static const TestCertificates& shared();
};

} // namespace skyloom::test
