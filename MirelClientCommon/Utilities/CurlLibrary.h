#pragma once

#include <curl/curl.h>

#include <ctime>
#include <memory>
#include <string>
#include <type_traits>

namespace skyloom {

// libcurl, opened the first time a request needs it instead of being linked in: linked, it and the libraries it
// brings along (a second TLS stack, LDAP, SSH, RTMP, HTTP/2 ...) were mapped and relocated before main() on every
// start, while the first portal request comes well after the main window is shown.
//
// The functions the client calls are resolved once, all of them or none; a missing library or function leaves no
// library and an error that says which. Threads: shared() may be called from any thread, the first call loads
// and sets the library up, the others wait for it; the functions are then as thread-safe as curl's own.
class CurlLibrary {
public:
    // The file opened: the runtime library of the development package the client is built against.
    static constexpr const char* fileName = "libcurl.so.4";

    // The process's library, loaded and globally set up by the first call; null when it cannot be loaded, and then
    // sharedLoadError() says why. Never unloaded.
    static const CurlLibrary* shared();
    static const std::string& sharedLoadError();

    // Opens `file` and resolves every function; null, and `error` set, when the file or a function is missing.
    // Only shared() sets curl up globally.
    static std::unique_ptr<CurlLibrary> load(const char* file, std::string& error);

    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // The options' values pass through C varargs, where curl reads a long, a curl_off_t or a pointer by the
    // option's number: anything else (an int, say) would be read as garbage, so it does not compile.
    template <typename Value> CURLcode easySetopt(CURL* handle, CURLoption option, Value value) const {
        static_assert(isOptionValue<Value>, "pass a long, a curl_off_t or a pointer");
        return fEasySetopt(handle, option, value);
    }
    template <typename Value> CURLcode easyGetinfo(CURL* handle, CURLINFO info, Value* value) const {
        return fEasyGetinfo(handle, info, value);
    }
    // The share reads the kind of data to share as an int, which the enumeration becomes.
    template <typename Value> CURLSHcode shareSetopt(CURLSH* share, CURLSHoption option, Value value) const {
        static_assert(std::is_pointer_v<Value> || std::is_same_v<Value, curl_lock_data>,
                      "pass a curl_lock_data or a pointer");
        return fShareSetopt(share, option, value);
    }

    CURLcode globalInit(long flags) const { return fGlobalInit(flags); }
    CURL* easyInit() const { return fEasyInit(); }
    CURLcode easyPerform(CURL* handle) const { return fEasyPerform(handle); }
    void easyCleanup(CURL* handle) const { fEasyCleanup(handle); }
    const char* easyStrerror(CURLcode code) const { return fEasyStrerror(code); }
    curl_slist* slistAppend(curl_slist* list, const char* text) const { return fSlistAppend(list, text); }
    void slistFreeAll(curl_slist* list) const { fSlistFreeAll(list); }
    CURLSH* shareInit() const { return fShareInit(); }
    CURLSHcode shareCleanup(CURLSH* share) const { return fShareCleanup(share); }
    CURLU* url() const { return fUrl(); }
    void urlCleanup(CURLU* url) const { fUrlCleanup(url); }
    CURLUcode urlSet(CURLU* url, CURLUPart part, const char* text, unsigned int flags) const {
        return fUrlSet(url, part, text, flags);
    }
    CURLUcode urlGet(CURLU* url, CURLUPart part, char** text, unsigned int flags) const {
        return fUrlGet(url, part, text, flags);
    }
    // Frees what curl handed out, such as urlGet()'s text.
    void freeText(void* text) const { fFree(text); }
    // The time an HTTP date names; -1 when it is not one.
    std::time_t getdate(const char* text) const { return fGetdate(text, nullptr); }

    // Deleters for std::unique_ptr.
    struct EasyDeleter {
        const CurlLibrary* curl;
        void operator()(CURL* handle) const { curl->easyCleanup(handle); }
    };
    struct SlistDeleter {
        const CurlLibrary* curl;
        void operator()(curl_slist* list) const { curl->slistFreeAll(list); }
    };
    struct UrlDeleter {
        const CurlLibrary* curl;
        void operator()(CURLU* url) const { curl->urlCleanup(url); }
    };

private:
    explicit CurlLibrary(void* handle) : fHandle(handle) {}

    template <typename Value>
    static constexpr bool isOptionValue = std::is_pointer_v<Value> || std::is_null_pointer_v<Value> ||
                                          std::is_same_v<Value, long> || std::is_same_v<Value, curl_off_t>;

    void* fHandle;
    decltype(&::curl_global_init) fGlobalInit = nullptr;
    decltype(&::curl_easy_init) fEasyInit = nullptr;
    decltype(&::curl_easy_setopt) fEasySetopt = nullptr;
    decltype(&::curl_easy_getinfo) fEasyGetinfo = nullptr;
    decltype(&::curl_easy_perform) fEasyPerform = nullptr;
    decltype(&::curl_easy_cleanup) fEasyCleanup = nullptr;
    decltype(&::curl_easy_strerror) fEasyStrerror = nullptr;
    decltype(&::curl_slist_append) fSlistAppend = nullptr;
    decltype(&::curl_slist_free_all) fSlistFreeAll = nullptr;
    decltype(&::curl_share_init) fShareInit = nullptr;
    decltype(&::curl_share_setopt) fShareSetopt = nullptr;
    decltype(&::curl_share_cleanup) fShareCleanup = nullptr;
    decltype(&::curl_url) fUrl = nullptr;
    decltype(&::curl_url_cleanup) fUrlCleanup = nullptr;
    decltype(&::curl_url_set) fUrlSet = nullptr;
    decltype(&::curl_url_get) fUrlGet = nullptr;
    decltype(&::curl_free) fFree = nullptr;
    decltype(&::curl_getdate) fGetdate = nullptr;
};

} // namespace skyloom
