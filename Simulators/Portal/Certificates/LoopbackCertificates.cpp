/*
 * Creates throwaway TLS material by running openssl through the shell. makeIn fixes the output
 * paths, writes an extension file, and then runs the steps in dependency order: authority, server
 * request, signed server certificate, and a separate self-signed pair. Paths pass through quoted
 * before they join a command line, and run turns a failing step into an exception, which leaves
 * the files made so far in the folder.
 */
#include "LoopbackCertificates.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace skyloom::simulator {

namespace {

// Discards the command's output, so the exception carries only the command line; rerun that by
// hand to see what openssl reported.
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("certificate step failed: " + command);
    }
}

// A path as one quoted shell word.
std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) {
        // A single quote cannot be escaped inside single quotes, so each one closes the word, adds
        // an escaped quote and reopens it: it's becomes 'it'\''s'.
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

} // namespace

LoopbackCertificates LoopbackCertificates::makeIn(const std::filesystem::path& folder) {
    const LoopbackCertificates certificates{folder / "ca.pem", folder / "server.pem", folder / "server.key",
                                            folder / "untrusted.pem", folder / "untrusted.key"};
    {
        // The inner scope closes the stream, and so flushes the file, before openssl reads it
        // below.
        std::ofstream extensions(folder / "server.ext");
        extensions << "subjectAltName=DNS:localhost,IP:127.0.0.1,DNS:*.skyloom.test,DNS:*.portal.skyloom.test\n"
                   << "basicConstraints=CA:FALSE\n"
                   << "keyUsage=digitalSignature,keyEncipherment\n"
                   << "extendedKeyUsage=serverAuth\n";
        if (!extensions) {
            throw std::runtime_error("cannot write the certificate extensions");
        }
    }
    const auto caKey = quoted(folder / "ca.key");
    const auto request = quoted(folder / "server.csr");
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Skyloom-Test-CA -keyout " + caKey + " -out " +
        quoted(certificates.caCertificate) +
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + quoted(certificates.serverKey) + " -out " +
        request);
    // The names and key usage come in through -extfile, since the request made above carries none
    // of them.
    run("openssl x509 -req -in " + request + " -CA " + quoted(certificates.caCertificate) + " -CAkey " + caKey +
        " -CAcreateserial -days 2 -extfile " + quoted(folder / "server.ext") + " -out " +
        quoted(certificates.serverCertificate));
    // Signed by its own key, so a client that trusts only the authority above refuses it although
    // the host names match.
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -addext "
        "subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
        quoted(certificates.untrustedKey) + " -out " + quoted(certificates.untrustedCertificate));
    return certificates;
}

} // namespace skyloom::simulator
