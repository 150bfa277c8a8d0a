/*
 * Turns messages posted by page script into calls of registered native actions. A message must
 * pass the page test first; then its body is read into a name, a version and a payload text, and
 * only a complete call reaches the action table. A step that fails logs the reason and drops the
 * message, and nothing is reported back to the sender from here. Calling callAction directly skips
 * the page test.
 */
#include "WebView/CustomWKScriptMessageHandler.h"

#include "Utilities/JsonUtility.h"

#include <QUrl>

#include <limits>

namespace skyloom {

namespace {

// The payload as compact JSON text. Any JSON value is written, scalars too: an
// action may take a single string. Text that is not UTF-8 gives the empty text.
std::string payloadText(const nlohmann::json& payload) {
    try {
        return json_detail::dumpStrict(payload);
    } catch (const std::exception&) {
        return std::string();
    }
}

// Gives the log the host alone, which keeps the path and the query of a page's URL out of it.
std::string hostOf(const std::string& url) {
    return QUrl(QString::fromStdString(url)).host().toStdString();
}

} // namespace

CustomWKScriptMessageHandler::CustomWKScriptMessageHandler() : logger(LogManager::defaultLogger()) {}

// Replaces the earlier test. Passing an empty function stops the dispatch of messages, since
// isTrusted requires a test.
void CustomWKScriptMessageHandler::setTrustedPageTest(PageUrlTest test) {
    trustedPageTest = std::move(test);
}

void CustomWKScriptMessageHandler::userContentController(const ScriptMessage& message) {
    LOG_DEBUG(logger, "Javascript message received name: {}", message.name);
    // Comes before the body is read, so a refused page cannot reach the parsing or the actions.
    if (!isTrusted(message.pageUrl)) {
        LOG_WARNING(logger, "Javascript message from an untrusted page ignored (host: {})", hostOf(message.pageUrl));
        return;
    }
    const auto call = readCall(message.body);
    if (!call) {
        return;
    }
    callAction(call->name, call->version, call->payload);
}

void CustomWKScriptMessageHandler::registerAction(const std::string& name,
                                                  std::shared_ptr<IJavaScriptInvocation> action) {
    // A second registration is only warned about; the new action then takes the place of the
    // earlier one.
    if (actions.contains(name)) {
        LOG_WARNING(logger, "Javascript action with name: {} already registered!", name);
    }
    actions[name] = std::move(action);
}

void CustomWKScriptMessageHandler::callAction(const std::string& name, std::int64_t version,
                                              const std::string& payload) {
    const auto found = actions.find(name);
    if (found == actions.end()) {
        LOG_WARNING(logger, "Javascript action with name: {} not found", name);
        return;
    }
    LOG_DEBUG(logger, "Calling javascript action with name: {}, version: {}", name, version);
    // The action may replace itself or tear down the web view that owns this
    // handler; the local reference keeps it alive for the call, and nothing of
    // this handler is touched afterwards.
    const auto action = found->second;
    action->invokeAction(name, version, payload);
}

bool CustomWKScriptMessageHandler::isTrusted(const std::string& pageUrl) const {
    // The order matters: calling an empty std::function throws, so its presence is tested first. A
    // message whose page is unknown is refused without asking the test.
    return trustedPageTest && !pageUrl.empty() && trustedPageTest(pageUrl);
}

std::optional<CustomWKScriptMessageHandler::Call>
CustomWKScriptMessageHandler::readCall(const nlohmann::json& body) const {
    if (!body.is_object()) {
        LOG_ERROR(logger, "Javascript message body is not an object");
        return std::nullopt;
    }
    auto name = readName(body);
    if (!name) {
        return std::nullopt;
    }
    const auto version = readVersion(body);
    if (!version) {
        return std::nullopt;
    }
    const auto payload = body.find("payload");
    // Only a missing payload ends the call; an explicit null counts as present and goes on to
    // payloadText.
    if (payload == body.end()) {
        LOG_ERROR(logger, "Javascript callback action {} has no payload", *name);
        return std::nullopt;
    }
    return Call{std::move(*name), *version, payloadText(*payload)};
}

std::optional<std::string> CustomWKScriptMessageHandler::readName(const nlohmann::json& body) const {
    const auto name = body.find("name");
    // The type is settled before get_ref below, which throws when the value is not text.
    if (name != body.end() && !name->is_string()) {
        LOG_ERROR(logger, "Javascript callback action name is not text");
        return std::nullopt;
    }
    if (name == body.end() || name->get_ref<const std::string&>().empty()) {
        LOG_ERROR(logger, "Javascript callback action name is empty");
        return std::nullopt;
    }
    return name->get<std::string>();
}

std::optional<std::int64_t> CustomWKScriptMessageHandler::readVersion(const nlohmann::json& body) const {
    const auto version = body.find("version");
    if (version == body.end()) {
        // A message without a version counts as version 0, while one with an unusable version is
        // dropped.
        return std::int64_t{0};
    }
    // The library's is_number_integer is also true for unsigned values, and its parser stores
    // whole numbers from zero up as unsigned. So a parsed -3 is read here and a parsed 3 in the
    // next branch.
    if (version->is_number_integer() && !version->is_number_unsigned()) {
        return version->get<std::int64_t>();
    }
    // A value above 9223372036854775807 does not fit the signed result, so it falls through to the
    // error, as do 1.5 and the text "1".
    if (version->is_number_unsigned() && version->get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
        return static_cast<std::int64_t>(version->get<std::uint64_t>());
    }
    LOG_ERROR(logger, "Javascript callback action version is not a whole number");
    return std::nullopt;
}

} // namespace skyloom
