#pragma once

#include "Logging/LogManager.h"
#include "WebView/IJavaScriptInvocation.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// One message that page script posted to a native handler.
struct ScriptMessage {
    std::string name; // the handler it was posted to
    nlohmann::json body;
    std::string pageUrl; // the document that posted it; empty when it cannot be told
};

// Whether a page may reach native actions, judged by its URL.
using PageUrlTest = std::function<bool(const std::string& url)>;

// The "native" message handler: checks where a message comes from, reads its
// name, version and payload, and calls the action registered under the name.
//
// A message is dispatched only when it comes from a page that passes the
// trusted-page test; without a test nothing is dispatched. Main thread only:
// the web view delivers messages there and actions run there, so the action
// table has no lock.
class CustomWKScriptMessageHandler {
public:
    CustomWKScriptMessageHandler();

    void setTrustedPageTest(PageUrlTest test);

    void userContentController(const ScriptMessage& message);
    void registerAction(const std::string& name, std::shared_ptr<IJavaScriptInvocation> action);
    void callAction(const std::string& name, std::int64_t version, const std::string& payload);

private:
    struct Call {
        std::string name;
        std::int64_t version = 0;
        std::string payload;
    };

    bool isTrusted(const std::string& pageUrl) const;
    std::optional<Call> readCall(const nlohmann::json& body) const;
    std::optional<std::string> readName(const nlohmann::json& body) const;
    std::optional<std::int64_t> readVersion(const nlohmann::json& body) const;

    LoggerPtr logger;
    std::map<std::string, std::shared_ptr<IJavaScriptInvocation>> actions;
    PageUrlTest trustedPageTest;
};

} // namespace skyloom
