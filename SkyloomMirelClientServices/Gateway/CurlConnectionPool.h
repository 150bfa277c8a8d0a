#pragma once

#include "Gateway/GatewayTransportConfiguration.h"
#include "Utilities/CurlLibrary.h"

#include <array>
#include <memory>
#include <mutex>

typedef struct x509_store_st X509_STORE;

namespace skyloom {

// What the portal's requests share so that a request after the first skips
// the connect and the TLS handshake: open connections, TLS sessions and name
// look-ups (one curl share), and the trust store, read from disk once instead
// of for every connection. Cookies are never shared here: they belong to the
// session that sends them.
//
// One pool serves one transport configuration; when the configuration
// changes, requests move to a new pool, so no connection verified against an
// earlier trust store is used again. Each request holds the pool it uses.
//
// Threads: any thread may use a pool; curl takes the share's locks, one
// mutex per kind of shared data.
class CurlConnectionPool {
public:
    // The pool of the current transport configuration; null when curl cannot be loaded (CurlLibrary says why).
    static std::shared_ptr<CurlConnectionPool> current();

    CurlConnectionPool(const CurlLibrary& curl, GatewayTransportConfiguration configuration);
    ~CurlConnectionPool();
    CurlConnectionPool(const CurlConnectionPool&) = delete;
    CurlConnectionPool& operator=(const CurlConnectionPool&) = delete;

    const CurlLibrary& curl() const { return fCurl; }
    const GatewayTransportConfiguration& configuration() const { return fConfiguration; }
    // Lets the request use the pool's connections and verify peers against
    // the pool's trust store.
    void attach(CURL* curl) const;

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* pool);
    static void unlock(CURL*, curl_lock_data data, void* pool);

    const CurlLibrary& fCurl;
    const GatewayTransportConfiguration fConfiguration;
    CURLSH* fShare;
    // None when the trust store could not be read: curl then reads it itself
    // and reports what is wrong with it.
    X509_STORE* fTrustStore;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> fMutexes;
};

} // namespace skyloom
