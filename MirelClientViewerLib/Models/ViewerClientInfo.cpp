/*
 * Builds one line of log text from the client info's fields, flattening its lists with a small
 * helper.
 */
#include "Models/ViewerClientInfo.h"

#include "Utilities/StringExtensions.h"

namespace skyloom {

namespace {

// The separator depends on the text so far: descriptions "a" and "b" give "a, b", and an empty
// list gives an empty text.
template <class T> std::string joined(const std::vector<T>& items) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ", ") + item.description();
    }
    return text;
}

} // namespace

// The token is a fixed text, so the log does not even tell whether one is set; certificateManager
// is left out altogether.
std::string ViewerClientInfo::description() const {
    return "{ clientName: " + clientName + ", applicationName: " + applicationName + ", host: " + host +
           ", port: " + std::to_string(port) + ", webPort: " + std::to_string(webPort) +
           ", isImageScalingEnabled: " + (isImageScalingEnabled ? "true" : "false") +
           ", proxy: " + (proxy ? proxy->description() : "nil") + ", webUrlPath: " + textOrNil(webUrlPath) +
           ", transport: " + transport + ", sessionID: " + sessionID + ", authToken: xxx" +
           ", startSeamless: " + (startSeamless ? "true" : "false") + ", extensionData: " + textOrNil(extensionData) +
           ", customChannels: [" + joined(customChannels) + "], shortcutKeys: [" + joined(shortcutKeys) + "] }";
}

} // namespace skyloom
