/*
 * Verifies a server's certificate chain in two stages: a strict OpenSSL check first, then Qt's own
 * verification for a chain the first does not accept. The quick stage converts Qt's certificates
 * through their DER bytes, builds a new store for each call and gives OpenSSL the leaf, the
 * intermediates and the host to match. A failure to set up that stage returns false, which sends
 * the chain on to the full check.
 */
#include "WebView/ApplicationAuthorityCheck.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QUrl>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace skyloom {

namespace {

struct AuthorityCheckX509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct AuthorityCheckStoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct AuthorityCheckContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
// Frees the certificates along with the stack, so one that has been pushed must have no other
// owner.
struct AuthorityCheckStackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};

// Null when the bytes do not parse. d2i_X509 moves the pointer it is given, hence the separate
// `bytes` beside `der`.
std::unique_ptr<X509, AuthorityCheckX509Free> openSslCertificate(const QSslCertificate& certificate) {
    const auto der = certificate.toDer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return std::unique_ptr<X509, AuthorityCheckX509Free>(d2i_X509(nullptr, &bytes, der.size()));
}

// The default configuration's authorities, and the system's folder of certificates named by their subject's hash
// (SSL_CERT_DIR, or the library's default), read one issuer at a time as the chain asks.
std::unique_ptr<X509_STORE, AuthorityCheckStoreFree> applicationStore() {
    std::unique_ptr<X509_STORE, AuthorityCheckStoreFree> store(X509_STORE_new());
    if (!store) {
        return nullptr;
    }
    for (const auto& authority : QSslConfiguration::defaultConfiguration().caCertificates()) {
        if (const auto certificate = openSslCertificate(authority)) {
            // The store takes its own reference, so the local certificate can be freed at the end
            // of each round.
            X509_STORE_add_cert(store.get(), certificate.get());
        }
    }
    // The store owns the lookup it returns, so the lookup is not freed here.
    if (auto* folder = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir())) {
        X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT);
    }
    return store;
}

} // namespace

bool ApplicationAuthorityCheck::verifies(const QList<QSslCertificate>& chain, const QString& host) {
    // Qt returns the list of errors it found, so an empty list means the chain is accepted.
    return !chain.isEmpty() && (verifiesQuickly(chain, host) || QSslCertificate::verify(chain, host).isEmpty());
}

bool ApplicationAuthorityCheck::verifiesQuickly(const QList<QSslCertificate>& chain, const QString& host) {
    // An empty host has to stop here: OpenSSL takes an empty name as no name to check and would
    // then match any certificate.
    if (chain.isEmpty() || host.isEmpty()) {
        return false;
    }
    // The context borrows the leaf, the intermediates and the store. It is declared after them so
    // that it is destroyed before them.
    const auto leaf = openSslCertificate(chain.front());
    std::unique_ptr<STACK_OF(X509), AuthorityCheckStackFree> intermediates(sk_X509_new_null());
    const auto store = applicationStore();
    std::unique_ptr<X509_STORE_CTX, AuthorityCheckContextFree> context(X509_STORE_CTX_new());
    if (!leaf || !intermediates || !store || !context) {
        return false;
    }
    // Index 0 is the leaf, so a chain of three gives two intermediates. They only help to build a
    // path and do not serve as trust anchors.
    for (qsizetype index = 1; index < chain.size(); ++index) {
        auto certificate = openSslCertificate(chain.at(index));
        if (!certificate || sk_X509_push(intermediates.get(), certificate.get()) == 0) {
            return false;
        }
        // After a successful push the stack owns the certificate; keeping it here too would free
        // it twice.
        certificate.release();
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1 ||
        X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER) != 1) {
        return false;
    }
    auto* parameters = X509_STORE_CTX_get0_param(context.get());
    // Only the alternative names, and a wildcard only as a whole label: the full check reads the common name as well
    // and is more lenient with wildcards, so a certificate that needs either goes to it.
    X509_VERIFY_PARAM_set_hostflags(parameters,
                                    X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool named = QHostAddress(host).isNull()
                           ? X509_VERIFY_PARAM_set1_host(parameters, QUrl::toAce(host).constData(), 0) == 1
                           : X509_VERIFY_PARAM_set1_ip_asc(parameters, host.toLatin1().constData()) == 1;
    return named && X509_verify_cert(context.get()) == 1;
}

} // namespace skyloom
