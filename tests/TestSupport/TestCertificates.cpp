#include "TestSupport/TestCertificates.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace skyloom::test {

namespace {

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("test certificate step failed: " + command);
    }
}

TestCertificates make() {
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        throw std::runtime_error("cannot create a folder for test certificates");
    }
    const std::filesystem::path dir = folder.path().toStdString();
    TestCertificates certificates{dir / "ca.pem", dir / "server.pem", dir / "server.key", dir / "untrusted.pem",
                                  dir / "untrusted.key"};
    const auto d = dir.string();
    {
        std::ofstream extensions(dir / "server.ext");
        extensions << "subjectAltName=DNS:localhost,IP:127.0.0.1,DNS:*.skyloom.test,DNS:*.portal.skyloom.test\n"
                   << "basicConstraints=CA:FALSE\n"
                   << "keyUsage=digitalSignature,keyEncipherment\n"
                   << "extendedKeyUsage=serverAuth\n";
    }
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Skyloom-Test-CA -keyout " + d + "/ca.key -out " +
        d + "/ca.pem -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + d + "/server.key -out " + d +
        "/server.csr");
    run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -days 2 -extfile " + d + "/server.ext -out " + d + "/server.pem");
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -addext "
        "subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
        d + "/untrusted.key -out " + d + "/untrusted.pem");
    return certificates;
}

} // namespace

const TestCertificates& TestCertificates::shared() {
    static const TestCertificates certificates = make();
    return certificates;
}

} // namespace skyloom::test
