#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom::simulator {

// The portal's pages as HTML. The signed-in page's script hands its request
// to the client through `window.invokeNative` once the page has loaded, and
// its sign-out link asks the client to go home.
class PortalPage {
public:
    // `handOff` is the message {name, version, payload} to post, or none.
    static std::string signedIn(const std::string& userName, const std::optional<nlohmann::json>& handOff,
                                const std::string& signOutUrl);
    // The page a portal serves for a request it cannot read.
    static std::string badRequest();
    // The portal's error view with the given text, as an ordinary page.
    static std::string errorView(const std::string& text);
    static std::string signedOut();
};

} // namespace skyloom::simulator
