#include "Gateway/CurlConnectionPool.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace skyloom {

namespace {

void initializeCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The bundle given, or else the system's bundle and folder as curl would use them; then the extra bundle.
X509_STORE* loadTrustStore(const std::filesystem::path& caBundlePath, const std::filesystem::path& extraCaBundlePath) {
    X509_STORE* store = X509_STORE_new();
    if (!store) {
        return nullptr;
    }
    bool loaded = false;
    if (!caBundlePath.empty()) {
        loaded = X509_STORE_load_file(store, caBundlePath.c_str()) == 1;
    } else if (CURL* probe = curl_easy_init()) {
        char* file = nullptr;
        char* folder = nullptr;
        curl_easy_getinfo(probe, CURLINFO_CAINFO, &file);
        curl_easy_getinfo(probe, CURLINFO_CAPATH, &folder);
        loaded = file && X509_STORE_load_file(store, file) == 1;
        loaded = (folder && X509_STORE_load_path(store, folder) == 1) || loaded;
        curl_easy_cleanup(probe);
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
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

bool sameConfiguration(const GatewayTransportConfiguration& a, const GatewayTransportConfiguration& b) {
    return a.caBundlePath == b.caBundlePath && a.extraCaBundlePath == b.extraCaBundlePath && a.resolve == b.resolve;
}

} // namespace

std::shared_ptr<CurlConnectionPool> CurlConnectionPool::current() {
    static std::mutex mutex;
    static auto* pool = new std::shared_ptr<CurlConnectionPool>();
    auto configuration = GatewayTransportConfiguration::current();
    std::lock_guard lock(mutex);
    if (!*pool || !sameConfiguration((*pool)->configuration(), configuration)) {
        *pool = std::make_shared<CurlConnectionPool>(std::move(configuration));
    }
    return *pool;
}

CurlConnectionPool::CurlConnectionPool(GatewayTransportConfiguration configuration)
    : fConfiguration(std::move(configuration)), fShare((initializeCurl(), curl_share_init())),
      fTrustStore(loadTrustStore(fConfiguration.caBundlePath, fConfiguration.extraCaBundlePath)) {
    curl_share_setopt(fShare, CURLSHOPT_USERDATA, this);
    curl_share_setopt(fShare, CURLSHOPT_LOCKFUNC, &CurlConnectionPool::lock);
    curl_share_setopt(fShare, CURLSHOPT_UNLOCKFUNC, &CurlConnectionPool::unlock);
    curl_share_setopt(fShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(fShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(fShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

CurlConnectionPool::~CurlConnectionPool() {
    curl_share_cleanup(fShare);
    X509_STORE_free(fTrustStore);
}

void CurlConnectionPool::attach(CURL* curl) const {
    curl_easy_setopt(curl, CURLOPT_SHARE, fShare);
    if (fTrustStore && curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore) == CURLE_OK) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, fTrustStore);
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        return;
    }
    if (!fConfiguration.caBundlePath.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, fConfiguration.caBundlePath.c_str());
    }
}

void CurlConnectionPool::lock(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
    static_cast<CurlConnectionPool*>(pool)->fMutexes.at(data).lock();
}

void CurlConnectionPool::unlock(CURL*, curl_lock_data data, void* pool) {
    static_cast<CurlConnectionPool*>(pool)->fMutexes.at(data).unlock();
}

} // namespace skyloom
