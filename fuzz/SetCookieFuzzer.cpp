// A Set-Cookie header value in a portal answer, read for a request to a
// portal page.
#include "Gateway/HttpCookie.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string headerValue(reinterpret_cast<const char*>(data), size);
    const auto cookie = skyloom::HttpCookie::fromSetCookie(headerValue, "portal.skyloom.test", "/api/session");
    // An expiry is always a time after 1970 that the clock can hold.
    if (cookie && cookie->expiry && cookie->expiry->time_since_epoch() <= std::chrono::system_clock::duration::zero()) {
        std::abort();
    }
    return 0;
}
