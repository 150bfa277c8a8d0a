#pragma once

#include <filesystem>

namespace skyloom::simulator {

// A certificate authority and a server certificate for servers on loopback,
// made with the openssl command in a folder the caller owns. No key is ever
// committed: every run makes its own.
//
// The server certificate names "localhost", "127.0.0.1" and any host under
// "skyloom.test" and "portal.skyloom.test", the neutral domain that tests and
// the local demo resolve to loopback.
struct LoopbackCertificates {
    std::filesystem::path caCertificate;        // PEM, hand to clients as the trusted store
    std::filesystem::path serverCertificate;    // PEM, chained to the CA
    std::filesystem::path serverKey;            // PEM
    std::filesystem::path untrustedCertificate; // self-signed, for refusal tests
    std::filesystem::path untrustedKey;

    // Writes a fresh set into `folder`, which must exist. Throws
    // std::runtime_error when a step fails.
    static LoopbackCertificates makeIn(const std::filesystem::path& folder);
};

} // namespace skyloom::simulator
