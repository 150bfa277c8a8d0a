/*
 * Keeps one process-wide pool of curl connections, TLS sessions and name look-ups, with a trust
 * store read once. A request fetches the pool for the configuration in force, holds it and
 * attaches its easy handle before the transfer; curl then calls back to lock shared data and to
 * install the store in a TLS context. Handles must be cleaned up before their pool goes.
 */
#include "Gateway/CurlConnectionPool.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace skyloom {

namespace {

// The bundle given, or else the system's bundle and folder as curl would use them; then the extra bundle.
X509_STORE* loadTrustStore(const CurlLibrary& curl, const std::filesystem::path& caBundlePath,
                           const std::filesystem::path& extraCaBundlePath) {
    X509_STORE* store = X509_STORE_new();
    if (!store) {
        return nullptr;
    }
    bool loaded = false;
    if (!caBundlePath.empty()) {
        loaded = X509_STORE_load_file(store, caBundlePath.c_str()) == 1;
    } else if (CURL* probe = curl.easyInit()) {
        char* file = nullptr;
        char* folder = nullptr;
        curl.easyGetinfo(probe, CURLINFO_CAINFO, &file);
        curl.easyGetinfo(probe, CURLINFO_CAPATH, &folder);
        loaded = file && X509_STORE_load_file(store, file) == 1;
        // The folder call stands first so that it runs even when the file has loaded; either one
        // is enough.
        loaded = (folder && X509_STORE_load_path(store, folder) == 1) || loaded;
        curl.easyCleanup(probe);
    }
    if (loaded && !extraCaBundlePath.empty()) {
        loaded = X509_STORE_load_file(store, extraCaBundlePath.c_str()) == 1;
    }
    if (!loaded) {
        X509_STORE_free(store);
        return nullptr;
    }
    // The same chain rules curl applies to a store it builds itself.
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
    return store;
}

CURLcode useTrustStore(CURL*, void* sslContext, void* store) {
    // The set1 call takes its own reference, so a TLS context does not depend on the pool keeping
    // the store.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// The resolve entries count too, since the pool's shared name cache holds what they set.
bool sameConfiguration(const GatewayTransportConfiguration& a, const GatewayTransportConfiguration& b) {
    return a.caBundlePath == b.caBundlePath && a.extraCaBundlePath == b.extraCaBundlePath && a.resolve == b.resolve;
}

} // namespace

std::shared_ptr<CurlConnectionPool> CurlConnectionPool::current() {
    static std::mutex mutex;
    // Never deleted, so no static destructor tears the pool down at exit while a thread may still
    // be sending.
    static auto* pool = new std::shared_ptr<CurlConnectionPool>();
    const auto* curl = CurlLibrary::shared();
    if (!curl) {
        return nullptr;
    }
    auto configuration = GatewayTransportConfiguration::current();
    std::lock_guard lock(mutex);
    if (!*pool || !sameConfiguration((*pool)->configuration(), configuration)) {
        *pool = std::make_shared<CurlConnectionPool>(*curl, std::move(configuration));
    }
    return *pool;
}

CurlConnectionPool::CurlConnectionPool(const CurlLibrary& curl, GatewayTransportConfiguration configuration)
    : fCurl(curl), fConfiguration(std::move(configuration)), fShare(curl.shareInit()),
      fTrustStore(loadTrustStore(curl, fConfiguration.caBundlePath, fConfiguration.extraCaBundlePath)) {
    fCurl.shareSetopt(fShare, CURLSHOPT_USERDATA, this);
    fCurl.shareSetopt(fShare, CURLSHOPT_LOCKFUNC, &CurlConnectionPool::lock);
    fCurl.shareSetopt(fShare, CURLSHOPT_UNLOCKFUNC, &CurlConnectionPool::unlock);
    fCurl.shareSetopt(fShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    fCurl.shareSetopt(fShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    fCurl.shareSetopt(fShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

CurlConnectionPool::~CurlConnectionPool() {
    // Cleaning up the share can call the lock functions, so it happens here, while the mutexes
    // still exist.
    fCurl.shareCleanup(fShare);
    X509_STORE_free(fTrustStore);
}

void CurlConnectionPool::attach(CURL* curl) const {
    fCurl.easySetopt(curl, CURLOPT_SHARE, fShare);
    // Setting the callback fails where curl's TLS backend lacks it; the bundle path is then handed
    // to curl instead.
    if (fTrustStore && fCurl.easySetopt(curl, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore) == CURLE_OK) {
        fCurl.easySetopt(curl, CURLOPT_SSL_CTX_DATA, fTrustStore);
        // With both paths cleared, curl does not load its default certificates for a context whose
        // store is replaced anyway.
        fCurl.easySetopt(curl, CURLOPT_CAINFO, nullptr);
        fCurl.easySetopt(curl, CURLOPT_CAPATH, nullptr);
        return;
    }
    if (!fConfiguration.caBundlePath.empty()) {
        fCurl.easySetopt(curl, CURLOPT_CAINFO, fConfiguration.caBundlePath.c_str());
    }
}

// Shared and exclusive access take the same plain mutex, chosen by the kind of data.
void CurlConnectionPool::lock(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
    static_cast<CurlConnectionPool*>(pool)->fMutexes.at(data).lock();
}

void CurlConnectionPool::unlock(CURL*, curl_lock_data data, void* pool) {
    static_cast<CurlConnectionPool*>(pool)->fMutexes.at(data).unlock();
}

} // namespace skyloom
