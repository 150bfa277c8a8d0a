/*
 * Renders the simulated portal's pages as complete HTML strings without keeping any state. Each
 * public method builds a body and passes it to page, which adds the shared frame and style. Values
 * reach the markup by two routes: text goes through escapedHtml, and data for the script goes
 * through scriptJson. The two are not interchangeable, because a script element does not decode
 * HTML entities.
 */
#include "PortalPage.h"

namespace skyloom::simulator {

namespace {

const char* const style = R"CSS(
body { font-family: sans-serif; margin: 0; background: #f4f6f8; color: #1f2933; }
main { max-width: 560px; margin: 80px auto; padding: 32px; background: #fff; border-radius: 8px; }
h1 { font-size: 24px; margin-top: 0; }
a { color: #0b6bcb; }
)CSS";

// Works in one pass over the input, so the ampersands it adds are not escaped again: "a<b" becomes
// "a&lt;b". Single quotes pass unchanged, so the result suits element text and double-quoted
// attributes.
std::string escapedHtml(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// JSON inside a script element: "</" would end the element early.
std::string scriptJson(const nlohmann::json& value) {
    // Throws if a string in the value is not valid UTF-8.
    auto text = value.dump();
    for (auto at = text.find("</"); at != std::string::npos; at = text.find("</", at)) {
        // JSON reads "\/" as a plain slash, so the value is unchanged: "</script>" is written as
        // "<\/script>". The search can resume at the same position because "<\" no longer matches.
        text.replace(at, 2, "<\\/");
    }
    return text;
}

// Inserts title and body as they are, so callers must escape variable text first.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title><style>" + style +
           "</style></head><body>" + body + "</body></html>\n";
}

} // namespace

std::string PortalPage::signedIn(const std::string& userName, const std::optional<nlohmann::json>& handOff,
                                 const std::string& signOutUrl) {
    // Without a hand-off the script gets the literal null, so its load handler skips both the
    // status text and the native call.
    const auto message = handOff ? scriptJson(*handOff) : std::string("null");
    return page("Skyloom portal",
                "<main><h1>Skyloom portal</h1><p id=\"status\">Signed in as " + escapedHtml(userName) +
                    ".</p><p><a id=\"sign-out\" href=\"#\">Sign out</a></p></main>\n<script>\n"
                    "var handOff = " +
                    message +
                    ";\n"
                    "document.getElementById('sign-out').addEventListener('click', function (event) {\n"
                    "    event.preventDefault();\n"
                    "    window.invokeNative({name: 'redirectToHome', version: 1, payload: " +
                    scriptJson(signOutUrl) +
                    "});\n"
                    "});\n"
                    "window.addEventListener('load', function () {\n"
                    "    if (handOff) {\n"
                    "        document.getElementById('status').textContent += ' Opening the client.';\n"
                    "        window.invokeNative(handOff);\n"
                    "    }\n"
                    "});\n</script>");
}

std::string PortalPage::badRequest() {
    return page("Error 400 (Bad Request)", "<main id=\"errorPage\"><h1>400. Bad Request</h1>"
                                           "<p>Your client has issued a malformed or illegal request.</p></main>");
}

std::string PortalPage::errorView(const std::string& text) {
    return page("Skyloom portal",
                "<main id=\"errorPage\"><h1>Something went wrong</h1><p>" + escapedHtml(text) + "</p></main>");
}

std::string PortalPage::signedOut() {
    return page("Signed out", "<main><h1>You have signed out</h1><p>You can close this page.</p></main>");
}

} // namespace skyloom::simulator
