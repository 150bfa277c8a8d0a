/*
 * Opens libcurl at run time and fills a table of function pointers from it. The first call of
 * shared or sharedLoadError runs load and curl's global setup inside a static's initializer, so
 * other threads wait for it. Library and error text both come from that one attempt, which is not
 * repeated after a failure.
 */
#include "Utilities/CurlLibrary.h"

#include <dlfcn.h>

namespace skyloom {

namespace {

// Everything load() gives back: the library, or why there is none.
struct SharedLibrary {
    std::unique_ptr<CurlLibrary> library;
    std::string error;
};

const SharedLibrary& sharedLibrary() {
    // Never destroyed: a request may still be ending on another thread while the process exits.
    static const SharedLibrary* const shared = [] {
        auto* loaded = new SharedLibrary();
        loaded->library = CurlLibrary::load(CurlLibrary::fileName, loaded->error);
        // Global setup must come before any other use of curl, so it belongs to the one-time
        // initializer.
        if (loaded->library && loaded->library->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            // Destroying the object also closes the file, and callers then see null with the
            // error.
            loaded->library.reset();
            loaded->error = std::string(CurlLibrary::fileName) + " could not be set up";
        }
        return loaded;
    }();
    return *shared;
}

} // namespace

const CurlLibrary* CurlLibrary::shared() {
    return sharedLibrary().library.get();
}

const std::string& CurlLibrary::sharedLoadError() {
    return sharedLibrary().error;
}

std::unique_ptr<CurlLibrary> CurlLibrary::load(const char* file, std::string& error) {
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        error = std::string("the HTTP library ") + file + " could not be loaded" +
                (reason ? std::string(": ") + reason : std::string());
        return nullptr;
    }
    // Owns the handle from here on: returning null below destroys the object, which closes the
    // file again.
    std::unique_ptr<CurlLibrary> library(new CurlLibrary(handle));
    const auto resolve = [&](auto& function, const char* name) {
        // The cast takes its type from the member, which is declared from curl's own header.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
        // Keeps the first missing name; later ones do not overwrite it.
        if (!function && error.empty()) {
            error = std::string("the HTTP library ") + file + " has no function " + name;
        }
    };
    // A text left over from the caller would count as a missing function below and fail a complete
    // library.
    error.clear();
    resolve(library->fGlobalInit, "curl_global_init");
    resolve(library->fEasyInit, "curl_easy_init");
    resolve(library->fEasySetopt, "curl_easy_setopt");
    resolve(library->fEasyGetinfo, "curl_easy_getinfo");
    resolve(library->fEasyPerform, "curl_easy_perform");
    resolve(library->fEasyCleanup, "curl_easy_cleanup");
    resolve(library->fEasyStrerror, "curl_easy_strerror");
    resolve(library->fSlistAppend, "curl_slist_append");
    resolve(library->fSlistFreeAll, "curl_slist_free_all");
    resolve(library->fShareInit, "curl_share_init");
    resolve(library->fShareSetopt, "curl_share_setopt");
    resolve(library->fShareCleanup, "curl_share_cleanup");
    resolve(library->fUrl, "curl_url");
    resolve(library->fUrlCleanup, "curl_url_cleanup");
    resolve(library->fUrlSet, "curl_url_set");
    resolve(library->fUrlGet, "curl_url_get");
    resolve(library->fFree, "curl_free");
    resolve(library->fGetdate, "curl_getdate");
    if (!error.empty()) {
        return nullptr;
    }
    return library;
}

CurlLibrary::~CurlLibrary() {
    ::dlclose(fHandle);
}

} // namespace skyloom
