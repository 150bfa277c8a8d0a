/*
 * Plays the agent inside a simulated streaming instance: it answers the client's channel messages
 * and builds notices that can be sent unasked. onChannelMessage filters by channel, decodes the
 * bytes and lets answer pick the method for the message type; the resulting ServerMessage is
 * encoded and passed to the reply callback. A refusal is an answer too, with its reason inside.
 * Two things last from one message to the next: the launched applications, which launchApp fills,
 * switchWindow consults and switchUser clears, and the regional settings in effect, kept in
 * fSettings.
 */
#include "QuaselInstanceAgent.h"

#include "QuaselInstanceAgentNotices.h"
#include "QuaselThriftCodec.h"

namespace skyloom::simulator {

namespace {

// This and qtext convert through UTF-8 in both directions, so a name such as "Français (France)"
// keeps its accents.
std::string text(const QString& value) {
    return value.toStdString();
}

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

// Thrift's __set_ functions also raise the __isset flag of an optional field. A plain assignment
// would leave that flag down and the field would be missing from the encoded message, which is why
// replies here are filled through these functions.
quasel::MessageError error(const std::string& code, const std::string& message) {
    quasel::MessageError error;
    error.__set_errorCode(code);
    error.__set_message(message);
    return error;
}

std::map<std::string, std::string> toStd(const QMap<QString, QString>& map) {
    std::map<std::string, std::string> converted;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        converted.emplace(text(entry.key()), text(entry.value()));
    }
    return converted;
}

// Starts a reply for any Thrift type that has a request id and a success flag. Echoing the id lets
// the client match the reply to its request. LogonMessage keeps its success in a nested result, so
// logonReply builds that one by hand.
template <typename Reply> Reply replyTo(const quasel::ClientMessage& message, bool success) {
    Reply reply;
    reply.__set_requestId(message.requestId);
    reply.__set_success(success);
    return reply;
}

// An empty expected text (no logon configured) matches nothing.
bool sameText(const QString& given, const QString& expected) {
    // The match is exact, upper and lower case included.
    return !expected.isEmpty() && given.size() == expected.size() && given == expected;
}

} // namespace

// The agent owns its copy of the settings, and setRegionalSettings changes that copy while the
// agent runs.
QuaselInstanceAgent::QuaselInstanceAgent(QuaselAgentSettings settings)
    : logger(LogManager::defaultLogger()), fSettings(std::move(settings)) {}

void QuaselInstanceAgent::onChannelMessage(const QString& channelNamespace, const QString& name,
                                           const QByteArray& message, const Reply& reply) {
    // Both the namespace and the name must match; a message on another channel is dropped without
    // a reply.
    if (channelNamespace != kChannelNamespace || name != kChannelName) {
        LOG_DEBUG(logger, "Agent ignores a message on {}.{}", text(channelNamespace), text(name));
        return;
    }
    const auto clientMessage = QuaselThriftCodec::decode<quasel::ClientMessage>(message);
    if (!clientMessage) {
        // Only the size is logged, not the bytes.
        LOG_WARNING(logger, "Agent received {} bytes that are no client message", message.size());
        return;
    }
    LOG_DEBUG(logger, "Agent received {} (requestId: {})", quasel::to_string(clientMessage->messageType),
             clientMessage->requestId);
    const auto answered = answer(*clientMessage);
    // The reply callback is not called for a type without an answer, so the client gets nothing
    // back rather than an error.
    if (!answered) {
        LOG_WARNING(logger, "Agent has no answer to {}", quasel::to_string(clientMessage->messageType));
        return;
    }
    reply(QuaselThriftCodec::encode(*answered));
}

// A new message type needs a case here. Without one it falls to the default, and onChannelMessage
// logs a warning and stays silent.
std::optional<quasel::ServerMessage> QuaselInstanceAgent::answer(const quasel::ClientMessage& message) {
    switch (message.messageType) {
    case quasel::ClientMessageType::LaunchApp:
        return launchApp(message);
    case quasel::ClientMessageType::Logon:
        return logon(message);
    case quasel::ClientMessageType::SmartCardLogon:
        return smartCardLogon(message);
    case quasel::ClientMessageType::SwitchWindow:
        return switchWindow(message);
    case quasel::ClientMessageType::SwitchUser:
        return switchUser(message);
    case quasel::ClientMessageType::GetSupportedRegionalSettings:
        return supportedRegionalSettings(message);
    case quasel::ClientMessageType::SetRegionalSettings:
        return setRegionalSettings(message);
    case quasel::ClientMessageType::SetStorageOAuthCredentials:
    case quasel::ClientMessageType::SetStovraDriveInformation:
        return unsupportedStorage(message);
    default:
        return std::nullopt;
    }
}

quasel::ServerMessage QuaselInstanceAgent::launchApp(const quasel::ClientMessage& message) {
    // A message without its launch request is treated like an empty id, which is refused even when
    // the application list is empty.
    const auto appId = message.__isset.launchAppReq ? qtext(message.launchAppReq.appId) : QString();
    // With only "notepad" listed, "notepad" starts and "terminal" is refused; with nothing listed,
    // both start.
    const bool known = !appId.isEmpty() && (fSettings.applications.isEmpty() || fSettings.applications.contains(appId));
    auto reply = replyTo<quasel::LaunchAppMessage>(message, known);
    if (known) {
        // switchWindow accepts only the ids recorded here, until switchUser clears them.
        fLaunchedApplications.insert(appId);
    } else {
        reply.__set_error(error("ApplicationNotFound", "No application with this id is published"));
    }
    LOG_INFO(logger, "Agent launch of {}: {}", text(appId), known ? "started" : "refused");
    quasel::ServerMessage server;
    server.__set_messageType(quasel::ServerMessageType::LaunchApp);
    server.__set_launchAppMessage(reply);
    return server;
}

quasel::ServerMessage QuaselInstanceAgent::logon(const quasel::ClientMessage& message) {
    // The flag is tested first, so a message without a logon request is refused. Name and password
    // must both match, and the answer does not tell which of them was wrong.
    const bool accepted = message.__isset.logonReq &&
                          sameText(qtext(message.logonReq.username), fSettings.logonUsername) &&
                          sameText(qtext(message.logonReq.password), fSettings.logonPassword);
    LOG_INFO(logger, "Agent logon {}", accepted ? "accepted" : "refused");
    // An empty optional stands for success in logonReply, so the accepted case passes no error.
    return logonReply(message, accepted
                                   ? std::nullopt
                                   : std::optional(error("LogonFailed", "The user name or password is not correct")));
}

quasel::ServerMessage QuaselInstanceAgent::smartCardLogon(const quasel::ClientMessage& message) {
    // Refused whatever the request holds. The error converts to a filled optional, which
    // logonReply turns into success = false.
    return logonReply(message, error("SmartCardUnavailable", "This instance offers no smart-card logon"));
}

// Both logons are answered with a Logon reply; no error means the logon succeeded.
quasel::ServerMessage QuaselInstanceAgent::logonReply(const quasel::ClientMessage& message,
                                                      const std::optional<quasel::MessageError>& failure) {
    // The answer is nested three deep: the result with success and error, the LogonMessage with
    // the request id, and the ServerMessage with the type. The type and the member that is set
    // have to agree.
    quasel::LogonResultMessage result;
    result.__set_success(!failure);
    if (failure) {
        result.__set_error(*failure);
    }
    quasel::LogonMessage reply;
    reply.__set_requestId(message.requestId);
    reply.__set_logonResult(result);
    quasel::ServerMessage server;
    server.__set_messageType(quasel::ServerMessageType::Logon);
    server.__set_logonMessage(reply);
    return server;
}

quasel::ServerMessage QuaselInstanceAgent::switchWindow(const quasel::ClientMessage& message) {
    // A missing request leaves the id empty. launchApp never records an empty id, so this ends in
    // WindowNotFound as well.
    const auto appId = message.__isset.switchWindowReq ? qtext(message.switchWindowReq.applicationId) : QString();
    const bool running = fLaunchedApplications.contains(appId);
    auto reply = replyTo<quasel::SwitchWindowMessage>(message, running);
    if (!running) {
        reply.__set_error(error("WindowNotFound", "The application has no window in this session"));
    }
    quasel::ServerMessage server;
    server.__set_messageType(quasel::ServerMessageType::SwitchWindow);
    server.__set_switchWindowMessage(reply);
    return server;
}

quasel::ServerMessage QuaselInstanceAgent::switchUser(const quasel::ClientMessage& message) {
    // The next user starts without applications: switching to one launched earlier is refused
    // until it is launched again.
    fLaunchedApplications.clear();
    quasel::ServerMessage server;
    server.__set_messageType(quasel::ServerMessageType::SwitchUser);
    server.__set_switchUserMessage(replyTo<quasel::SwitchUserMessage>(message, true));
    return server;
}

quasel::ServerMessage QuaselInstanceAgent::supportedRegionalSettings(const quasel::ClientMessage& message) {
    auto reply = replyTo<quasel::GetSupportedRegionalSettingsMessage>(message, true);
    // The keys are the values that setRegionalSettings accepts, and the mapped texts are their
    // display names. A client must send back "de-DE", not "Deutsch (Deutschland)".
    reply.__set_locales(toStd(fSettings.locales));
    reply.__set_timezones(toStd(fSettings.timezones));
    reply.__set_inputMethods(toStd(fSettings.inputMethods));
    quasel::ServerMessage server;
    server.__set_messageType(quasel::ServerMessageType::GetSupportedRegionalSettings);
    server.__set_getSupportedRegionalSettingsMessage(reply);
    return server;
}

// All or nothing: a value the instance does not support leaves every setting as it was.
quasel::ServerMessage QuaselInstanceAgent::setRegionalSettings(const quasel::ClientMessage& message) {
    // The request is a plain member, so this reference is valid even when the client sent none.
    // Its field flags are then down, the checks below find nothing unsupported, and the flag test
    // at "accepted" does the refusing.
    const auto& wanted = message.setRegionalSettingsRequest.regionalSettings;
    QString unsupported;
    // Only the first unsupported value is reported, in the order locale, time zone, input method.
    // If locale "xx" and time zone "yy" are both unknown, the message is "Unsupported locale xx".
    if (wanted.__isset.locale && !fSettings.locales.contains(qtext(wanted.locale))) {
        unsupported = QStringLiteral("locale ") + qtext(wanted.locale);
    } else if (wanted.__isset.timezone && !fSettings.timezones.contains(qtext(wanted.timezone))) {
        unsupported = QStringLiteral("time zone ") + qtext(wanted.timezone);
    } else if (wanted.__isset.inputMethod && !fSettings.inputMethods.contains(qtext(wanted.inputMethod))) {
        unsupported = QStringLiteral("input method ") + qtext(wanted.inputMethod);
    }
    // All checks are done before the first assignment below; that order is what keeps a refused
    // request from changing some of the settings.
    const bool accepted = message.__isset.setRegionalSettingsRequest && unsupported.isEmpty();
    if (accepted) {
        // A field the client left out keeps its value. Starting from en-US, UTC and en-US-qwerty,
        // a request with only the time zone Europe/Berlin gives en-US, Europe/Berlin and
        // en-US-qwerty.
        fSettings.locale = wanted.__isset.locale ? qtext(wanted.locale) : fSettings.locale;
        fSettings.timezone = wanted.__isset.timezone ? qtext(wanted.timezone) : fSettings.timezone;
        fSettings.inputMethod = wanted.__isset.inputMethod ? qtext(wanted.inputMethod) : fSettings.inputMethod;
    }
    auto reply = replyTo<quasel::SetRegionalSettingsMessage>(message, accepted);
    // Read after the assignments, so an accepted request is answered with the new values and a
    // refused one with the unchanged ones.
    reply.__set_regionalSettings(regionalSettingsInEffect());
    if (!accepted) {
        // An empty text in a refused request can only mean that the request itself was missing,
        // since every unsupported value fills it.
        reply.__set_errorMessage(unsupported.isEmpty() ? "No regional settings given"
                                                       : "Unsupported " + text(unsupported));
    }
    LOG_INFO(logger, "Agent regional settings {}: {}, {}, {}", accepted ? "applied" : "refused", text(fSettings.locale),
             text(fSettings.timezone), text(fSettings.inputMethod));
    quasel::ServerMessage server;
    server.__set_messageType(quasel::ServerMessageType::SetRegionalSettings);
    server.__set_setRegionalSettingsMessage(reply);
    return server;
}

quasel::ServerMessage QuaselInstanceAgent::unsupportedStorage(const quasel::ClientMessage& message) {
    const auto reason = error("NotSupported", "This instance offers no connected storage");
    quasel::ServerMessage server;
    // Each type has its own reply class and its own member in ServerMessage, so the two branches
    // cannot share their code. answer sends only these two types here, so whatever is not the
    // credentials request is the drive information.
    if (message.messageType == quasel::ClientMessageType::SetStorageOAuthCredentials) {
        auto reply = replyTo<quasel::SetStorageOAuthCredentialsMessage>(message, false);
        reply.__set_error(reason);
        server.__set_messageType(quasel::ServerMessageType::SetStorageOAuthCredentials);
        server.__set_setStorageOAuthCredentialsMessage(reply);
        return server;
    }
    auto reply = replyTo<quasel::SetStovraDriveInformationMessage>(message, false);
    reply.__set_error(reason);
    server.__set_messageType(quasel::ServerMessageType::SetStovraDriveInformation);
    server.__set_setStovraDriveInformationMessage(reply);
    return server;
}

quasel::RegionalSettings QuaselInstanceAgent::regionalSettingsInEffect() const {
    // All three fields are set, so the client sees the complete state even when it asked to change
    // only one.
    quasel::RegionalSettings settings;
    settings.__set_locale(text(fSettings.locale));
    settings.__set_timezone(text(fSettings.timezone));
    settings.__set_inputMethod(text(fSettings.inputMethod));
    return settings;
}

QStringList QuaselInstanceAgent::notificationKinds() {
    // These names must stay in step with the branches in notification, which returns nothing for a
    // name it does not know.
    return {"logonForm", "logonResult", "profileLoaded", "lifecycleHook", "appBlock", "message"};
}

// Builds and encodes a notice but does not send it; that is left to the caller. The agent's state
// stays as it is: "logonResult" announces a success without any logon having taken place.
std::optional<QByteArray> QuaselInstanceAgent::notification(const QString& kind) const {
    using Notices = QuaselInstanceAgentNotices;
    std::optional<quasel::ServerMessage> notice;
    if (kind == "logonForm") {
        // The last argument lists the configured user name, or nothing when no logon is
        // configured, so that no empty name is offered.
        notice = Notices::logonForm(true, false,
                                    fSettings.logonUsername.isEmpty()
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{text(fSettings.logonUsername)});
    } else if (kind == "logonResult") {
        notice = Notices::logonResult(true);
    } else if (kind == "profileLoaded") {
        notice = Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::Success);
    } else if (kind == "lifecycleHook") {
        notice = Notices::lifecycleHookStatus(quasel::LifecycleHookStatus::Success);
    } else if (kind == "appBlock") {
        notice = Notices::appBlockStatus(
            {Notices::appBlock("simulated-app-block", quasel::AppBlockStatus::PreparingApplications)});
    } else if (kind == "message") {
        notice = Notices::message("A message from the simulated instance");
    } else {
        // Leaves before the log line, so the notice dereferenced below is always filled.
        return std::nullopt;
    }
    LOG_INFO(logger, "Agent notification {}", text(kind));
    return QuaselThriftCodec::encode(*notice);
}

} // namespace skyloom::simulator
