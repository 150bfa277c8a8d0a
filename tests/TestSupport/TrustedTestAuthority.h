#pragma once

#include "TestSupport/TestCertificates.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace skyloom::test {

// The test CA trusted by every TLS connection made while it lives, as a deployment's extra authority is: the
// default TLS configuration is process-wide, so it is put back as it was when this goes, and the next test starts
// from the system's authorities alone. Header-only, so that only the test targets that use TLS need its libraries.
class TrustedTestAuthority {
public:
    TrustedTestAuthority() : fPrevious(QSslConfiguration::defaultConfiguration()) {
        auto trusting = fPrevious;
        trusting.addCaCertificates(certificates());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestAuthority() { QSslConfiguration::setDefaultConfiguration(fPrevious); }

    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;

    static QList<QSslCertificate> certificates() {
        return QSslCertificate::fromPath(QString::fromStdString(TestCertificates::shared().caCertificate.string()));
    }

    // Whether the process's default TLS configuration trusts the test CA: a test that needs it untrusted checks
    // first that no earlier test left it so.
    static bool isTrusted() {
        const auto trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        const auto test = certificates();
        return !test.isEmpty() && trusted.contains(test.front());
    }

private:
    QSslConfiguration fPrevious;
};

} // namespace skyloom::test
