/*
 * Turns what arrives from the streaming instance into something the user sees or the log records.
 * Raw channel data passes through to the data channel service, while a server message goes to
 * handleNotificationMessage, which picks a handler by message type and gives it only the payload
 * that belongs to that type. The user-profile and lifecycle-hook notices meet again in
 * handleLoadStatus, driven by a set of texts; the app block notice has a handler of its own.
 * Messages of unknown type, and most messages without their payload, end in a log line.
 */
#include "Orchestrator/MirelViewerOrchestrator.h"

#include "Core/ISkyloomClientManager.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"

namespace skyloom {

// ---- Custom-channel messages and the instance's notices ---------------------------

// Handed on whole: the data channel decodes only messages of its own channel.
void MirelViewerOrchestrator::onReceivedCustomChannelMessage(const ViewerCustomChannel& channel,
                                                             const std::string& data) {
    LOG_DEBUG(logger, "MirelViewerOrchestrator received onReceivedCustomChannelMessage(channel: {} event",
             channel.description());
    _quaselDataChannelService->onReceivedCustomChannelMessage(channel, data);
}

// The client manager is required before the type is even looked at, so without one no message is
// handled, not even the app block notice, whose handler does not use the manager itself.
void MirelViewerOrchestrator::handleNotificationMessage(const quasel::ServerMessage& message) {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    // The __isset flag tells whether the field was sent. Without this check the default value of
    // the field could pass for a type the instance had chosen.
    const auto type = message.__isset.messageType ? std::optional(message.messageType) : std::nullopt;
    const auto announce = [this](const char* typeName) {
        LOG_INFO(logger, "MirelViewerOrchestrator received ServerMessage(type: {}) message", typeName);
    };
    // A message without a type is treated as Notification. That value has no case below, so it
    // ends in the default branch and is announced as unknown.
    switch (type.value_or(quasel::ServerMessageType::Notification)) {
    case quasel::ServerMessageType::RequestDisplayLogonForm:
        announce("requestdisplaylogonform");
        // Type and payload are separate optional fields, so one can arrive without the other.
        // Stopping here keeps a default-built form, with nothing in it, from being shown; the
        // three notify cases below are guarded for the same reason.
        if (!message.__isset.requestDisplayLogonFormMessage) {
            LOG_ERROR(logger, "requestDisplayLogonFormMessage returned empty");
            return;
        }
        showLogonForm(*manager, message.requestDisplayLogonFormMessage);
        return;
    case quasel::ServerMessageType::LogonResult:
        announce("logonresult");
        // The one type whose missing payload is not rejected here: it is passed on as nullopt, so
        // handleLogonResult has to cope with a result that carries no data.
        handleLogonResult(message.__isset.logonResultMessage ? std::optional(message.logonResultMessage)
                                                             : std::nullopt);
        return;
    case quasel::ServerMessageType::NotifyUserProfileLoadStatus:
        announce("notifyuserprofileloadstatus");
        if (!message.__isset.notifyUserProfileLoadStatusMessage) {
            LOG_ERROR(logger, "notifyUserProfileLoadStatusMessage returned empty");
            return;
        }
        notifyUserProfileLoadStatus(message.notifyUserProfileLoadStatusMessage);
        return;
    case quasel::ServerMessageType::NotifyLifecycleHookStatus:
        announce("notifylifecyclehookstatus");
        if (!message.__isset.notifyLifecycleHookStatusMessage) {
            LOG_ERROR(logger, "notifyLifecycleHookStatusMessage returned empty");
            return;
        }
        notifyLifecycleHookStatus(message.notifyLifecycleHookStatusMessage);
        return;
    case quasel::ServerMessageType::NotifyAppBlockStatus:
        announce("notifyappblockstatus");
        if (!message.__isset.notifyAppBlockStatusMessage) {
            LOG_ERROR(logger, "notifyAppBlockStatusMessage returned empty");
            return;
        }
        notifyAppBlockStatusMessage(message.notifyAppBlockStatusMessage);
        return;
    // A type without a handler is only logged and leaves the view as it was.
    default:
        announce("unknown");
        return;
    }
}

void MirelViewerOrchestrator::notifyUserProfileLoadStatus(const quasel::NotifyUserProfileLoadStatusMessage& message) {
    // The texts are positional: skipped, pending, spinner key, success, failure. The third is a
    // translation key, not a text, and is looked up only when the spinner is shown, so it must
    // exist among the labels. The set is static and therefore built once, on the first call.
    static const LoadStatusTexts texts{
        "MirelViewerOrchestrator: Skipping NotifyUserProfileLoadStatus message for ImageBuilder and AppBlockBuilder.",
        "MirelViewerOrchestrator: Handle user profile load pending.", "UserProfilePersistenceSpinnerMessage",
        "MirelViewerOrchestrator: Handle user profile load success.",
        "MirelViewerOrchestrator: Handle user profile load failed with status "};
    // The enum is reduced to two flags and a number so that handleLoadStatus works for both
    // notices. A status that is neither Pending nor Success therefore counts as a failure,
    // whatever its value.
    handleLoadStatus(texts, message.status == quasel::UserProfileLoadStatus::Pending,
                     message.status == quasel::UserProfileLoadStatus::Success, static_cast<int>(message.status));
}

void MirelViewerOrchestrator::notifyLifecycleHookStatus(const quasel::NotifyLifecycleHookStatusMessage& message) {
    static const LoadStatusTexts texts{
        "MirelViewerOrchestrator: Skipping NotifyLifecycleHookStatus message for ImageBuilder and AppBlockBuilder.",
        "MirelViewerOrchestrator: Handle Lifecycle hook load pending.", "LifecycleHookSpinnerMessage",
        "MirelViewerOrchestrator: Handle Lifecycle hook load success.",
        "MirelViewerOrchestrator: Handle Lifecycle hook load failed with status "};
    handleLoadStatus(texts, message.status == quasel::LifecycleHookStatus::Pending,
                     message.status == quasel::LifecycleHookStatus::Success, static_cast<int>(message.status));
}

// The user-profile and lifecycle-hook notices differ only in their texts.
void MirelViewerOrchestrator::handleLoadStatus(const LoadStatusTexts& texts, bool pending, bool success,
                                               int statusValue) {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    // Checked before the status, so in an image builder session even a failure shows up only as
    // skipped.
    if (manager->isImageBuilder()) {
        LOG_INFO(logger, "{}", texts.skipped);
        return;
    }
    // Pending is the only state that changes the view; the other two only write a log line.
    if (pending) {
        LOG_INFO(logger, "{}", texts.pending);
        showTransitionView(true, TranslationLabels::localize(texts.spinnerKey), true);
    } else if (success) {
        LOG_INFO(logger, "{}", texts.success);
    } else {
        // The number is appended directly to the text, which is why both failure texts end in a
        // space: a status of 3 is logged as "failed with status 3".
        LOG_WARNING(logger, "{}{}", texts.failure, statusValue);
    }
}

void MirelViewerOrchestrator::notifyAppBlockStatusMessage(const quasel::NotifyAppBlockStatusMessage& message) {
    // Has to come first, because calling front() on an empty vector is undefined behaviour.
    if (message.deploymentDetails.empty()) {
        LOG_WARNING(logger, "MirelViewerOrchestratorL: notifyAppBlockStatus received with empty deploymentDetails");
        return;
    }
    // Only the first entry is looked at. Details for further app blocks in the same message have
    // no effect.
    const auto& detail = message.deploymentDetails.front();
    LOG_INFO(logger, "App block status: {}", quasel::to_string(detail.status));
    // A lambda, so that the title is looked up only in the two cases that open a notification.
    const auto title = [] {
        return TranslationLabels::localize("ElasticFleetErrorDialogTitle");
    };
    // There is no default branch: a status not listed here leaves the view alone and is seen only
    // in the log line above.
    switch (detail.status) {
    case quasel::AppBlockStatus::PreparingApplications:
        showTransitionView(true, TranslationLabels::localize("ElasticFleetPreparingApps"), true);
        return;
    case quasel::AppBlockStatus::Connecting:
        showTransitionView(true, TranslationLabels::localize("ElasticFleetConnecting"), true);
        return;
    case quasel::AppBlockStatus::Failed:
        // The error is optional. When it is not sent there is no text to show the user, so this
        // case only logs.
        if (!detail.__isset.error) {
            LOG_ERROR(logger, "MirelViewerOrchestrator: AppBlockDeployment failed.");
            return;
        }
        showInfoNotification(title(), detail.error.message);
        LOG_ERROR(logger, "MirelViewerOrchestrator: AppBlockDeployment failed with the following error: {}",
                  detail.error.message);
        return;
    case quasel::AppBlockStatus::TimedOut:
        // The block name is added after the localized sentence, with an empty line between them.
        // The label in front of the name is fixed English text and does not go through the
        // translations.
        showInfoNotification(title(), TranslationErrorMessages::localize("ElasticFleetAppDeploymentTimeout") +
                                          "\n\nAffected AppBlock: " + detail.appBlockName);
        LOG_ERROR(logger, "MirelViewerOrchestrator: AppBlockDeployment timed out.");
        return;
    }
}

} // namespace skyloom
