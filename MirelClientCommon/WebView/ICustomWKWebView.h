#pragma once

#include "WebView/CustomWKWebViewUrlLoadResult.h"
#include "WebView/IJavaScriptInvocation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// What a script evaluation yields: the result in its printed form (empty when
// there is none) and, when the script failed, the error's description.
struct JavaScriptResult {
    std::string html;
    std::optional<std::string> errorMessage;
};

using UrlLoadedHandler = std::function<void(const std::string& url, const CustomWKWebViewUrlLoadResult& result)>;
using JavaScriptCompletion = std::function<void(const JavaScriptResult& result)>;

// The web view as the portal bridge uses it. Main thread only.
class ICustomWKWebView {
public:
    virtual ~ICustomWKWebView() = default;

    virtual std::optional<std::string> customUserAgent() const = 0;
    virtual void setCustomUserAgent(const std::optional<std::string>& userAgent) = 0;

    // Told of each finished load and of each load that fails after its
    // document was committed; an empty handler means loads are only logged.
    virtual UrlLoadedHandler urlLoadedHandler() const = 0;
    virtual void setUrlLoadedHandler(UrlLoadedHandler handler) = 0;

    // Makes `callback` the action that page script reaches under `name`,
    // replacing an earlier one. The web view keeps the action for its life.
    virtual void registerAction(const std::string& name, std::shared_ptr<IJavaScriptInvocation> callback) = 0;

    // Evaluates the script in the page and returns at once.
    virtual void executeJavaScript(const std::string& javaScriptString) = 0;
    // Evaluates the script in the page; `completion` runs once, on the main
    // thread, with the result.
    virtual void executeJavaScriptAsync(const std::string& javaScriptString, JavaScriptCompletion completion) = 0;
};

} // namespace skyloom
