#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace skyloom {

// Whether a server's certificate chain verifies, host name included, against the authorities the application
// trusts: the default TLS configuration's (a private deployment's, added at start-up) and the system's.
//
// The toolkit's own check reads and parses the whole system store for every chain, about 150 ms on the main thread
// while the page waits. The chain is first checked against the configuration's authorities and the system's hashed
// certificate folder, where only the issuers the chain names are read; only a chain that this stricter check does not
// accept goes to the toolkit's full check, so nothing it accepts is refused.
class ApplicationAuthorityCheck {
public:
    // `chain` leaf first; `host` as the URL names it.
    static bool verifies(const QList<QSslCertificate>& chain, const QString& host);

    // The quick check alone: the configuration's authorities and the system's hashed folder, a server certificate,
    // the host among the certificate's alternative names. Never accepts what the full check refuses.
    static bool verifiesQuickly(const QList<QSslCertificate>& chain, const QString& host);
};

} // namespace skyloom
