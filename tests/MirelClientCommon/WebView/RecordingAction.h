/*
 * Records the arguments of each invocation in order of arrival, so that tests can compare whole
 * lists of calls.
 */
#pragma once

#include "WebView/IJavaScriptInvocation.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace skyloom::test {

// An action that records every call it gets.
class RecordingAction : public IJavaScriptInvocation {
public:
    struct Call {
        std::string name;
        std::int64_t version;
        std::string payload;
        bool operator==(const Call&) const = default;
        // GoogleTest finds this overload by argument-dependent lookup and uses it to print calls
        // readably when a comparison fails.
        friend void PrintTo(const Call& call, std::ostream* out) {
            *out << call.name << " v" << call.version << " " << call.payload;
        }
    };

    void invokeAction(const std::string& name, std::int64_t version, const std::string& payload) override {
        calls.push_back({name, version, payload});
    }

    std::vector<Call> calls;
};

} // namespace skyloom::test
