#pragma once

#include <cstdint>
#include <string>

namespace skyloom {

// A native action that page script can call through the web view's "native"
// bridge. Called synchronously on the main thread.
class IJavaScriptInvocation {
public:
    virtual ~IJavaScriptInvocation() = default;

    // `payload` is the JSON text of the message's payload.
    virtual void invokeAction(const std::string& name, std::int64_t version, const std::string& payload) = 0;
};

} // namespace skyloom
