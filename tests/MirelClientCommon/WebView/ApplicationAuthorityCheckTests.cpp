/*
 * Runs a table of certificate chains and hosts through verifiesQuickly, verifies and Qt's own
 * QSslCertificate::verify, and expects the same verdict from them. Each row says whether the test
 * authority is trusted while it runs, so a refusal can be pinned on the host, the chain or the
 * missing trust.
 */
#include "WebView/ApplicationAuthorityCheck.h"

#include "TestSupport/TestCertificates.h"
#include "TestSupport/TrustedTestAuthority.h"

#include <gtest/gtest.h>

#include <optional>

namespace skyloom {
namespace {

// A PEM file may hold several certificates, hence a list. An unreadable file gives an empty list
// and no error, and the rows that expect acceptance would then fail.
QList<QSslCertificate> authorityCheckPem(const std::filesystem::path& path) {
    return QSslCertificate::fromPath(QString::fromStdString(path.string()), QSsl::Pem);
}

// The quick check accepts the usual case, a chain of the application's authority for a host among its alternative
// names, and the answer is the toolkit's own in every case, accepted or refused.
TEST(ApplicationAuthorityCheckTests, AgreesWithTheToolkitsCheckAndAcceptsTheApplicationsAuthorityQuickly) {
    // Trust left over from elsewhere would make the row that expects a refusal for lack of trust
    // come out as accepted.
    ASSERT_FALSE(test::TrustedTestAuthority::isTrusted()) << "an earlier test left the test authority trusted";
    const auto& certificates = test::TestCertificates::shared();
    const auto server = authorityCheckPem(certificates.serverCertificate);
    const auto untrusted = authorityCheckPem(certificates.untrustedCertificate);
    struct Case {
        const char* name;
        QList<QSslCertificate> chain;
        QString host;
        bool authorityTrusted;
        bool accepted;
    };
    // The wildcard stands for exactly one label: portal-alpha.skyloom.test is covered, while
    // a.b.skyloom.test has two labels in its place and is refused.
    const Case cases[] = {
        {"a name of the certificate", server, QStringLiteral("localhost"), true, true},
        {"an address of the certificate", server, QStringLiteral("127.0.0.1"), true, true},
        {"a host its wildcard covers", server, QStringLiteral("portal-alpha.skyloom.test"), true, true},
        {"a host two labels under its wildcard", server, QStringLiteral("a.b.skyloom.test"), true, false},
        {"a host it does not name", server, QStringLiteral("portal.other.example"), true, false},
        {"an address it does not name", server, QStringLiteral("127.0.0.2"), true, false},
        {"an authority the application does not trust", server, QStringLiteral("localhost"), false, false},
        {"a self-signed certificate", untrusted, QStringLiteral("localhost"), true, false},
        {"no chain", {}, QStringLiteral("localhost"), true, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Lives for one iteration, so that trust ends with the row. The row without trust comes
        // after rows with it and depends on this.
        std::optional<test::TrustedTestAuthority> trusted;
        if (example.authorityTrusted) {
            trusted.emplace();
        }
        EXPECT_EQ(ApplicationAuthorityCheck::verifiesQuickly(example.chain, example.host), example.accepted);
        EXPECT_EQ(ApplicationAuthorityCheck::verifies(example.chain, example.host), example.accepted);
        // Qt returns a list of errors, so an empty list means accepted. The row without a chain is
        // left out of this comparison, but both checks above must still refuse it.
        if (!example.chain.isEmpty()) {
            EXPECT_EQ(QSslCertificate::verify(example.chain, example.host).isEmpty(), example.accepted);
        }
    }
}

} // namespace
} // namespace skyloom
