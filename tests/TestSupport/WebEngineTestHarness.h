#pragma once

#include "TestSupport/TestCertificates.h"

#include <QByteArray>
#include <QFile>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtGlobal>

// Web-engine set-up that only tests make. Header-only, so that only the test
// targets that use a web engine need its libraries.
namespace skyloom::test {

// The engine runs as root, without a sandbox and without a network, and
// resolves every host under "skyloom.test" to loopback, where the simulated
// service runs. Call before the first web view of the process is made and
// before the test starts threads of its own; settings given by the caller's
// environment are kept.
inline void prepareWebEngine() {
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-gpu --disable-background-networking --disable-component-update --no-first-run");
    }
    auto flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--host-resolver-rules")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --host-resolver-rules=\"MAP *.skyloom.test 127.0.0.1\"");
    }
    // The engine adds a variable to the process's environment when its context is made, which the first page would
    // otherwise do beside the client's and the simulators' threads. A test that set variables of its own before
    // (its home folders) has its environment in a heap array that this addition may move and free, while another
    // thread's getenv (the HTTP library's proxy and set-up lookups) still reads it. Made here, on the only thread.
    QWebEngineProfile::defaultProfile();
}

// Lets the page accept the test server certificate, the one certificate that
// the test CA issued, whose only fault is that the engine does not know the
// CA. Every other certificate error keeps the engine's refusal.
inline void trustTestCertificate(QWebEnginePage& page) {
    QFile file(QString::fromStdString(TestCertificates::shared().serverCertificate.string()));
    file.open(QIODevice::ReadOnly);
    const QSslCertificate testServer(file.readAll(), QSsl::Pem);
    QObject::connect(&page, &QWebEnginePage::certificateError, &page,
                     [testServer](const QWebEngineCertificateError& error) {
                         const auto chain = error.certificateChain();
                         if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                             !chain.isEmpty() && chain.first() == testServer) {
                             auto accepted = error;
                             accepted.acceptCertificate();
                         }
                     });
}

} // namespace skyloom::test
