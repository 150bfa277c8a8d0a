#pragma once

#include "Core/ISkyloomClientManager.h"
#include "Menus/IApplicationMenuManager.h"
#include "Metrics/IMetricService.h"
#include "Metrics/Metrics.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "Windows/ISkyloomClientWindowManager.h"
#include "Interfaces/MirelViewer.h"
#include "Threading/MainThread.h"

#include "QuaselInstanceAgent.h"
#include "QuaselThriftCodec.h"
#include "Quorvex_Skyloom_2_0/Menus/NullMenuManager.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace skyloom::test {

// What the doubles were asked to do, in order; any thread may add to it.
class CallLog {
public:
    void add(std::string call) {
        std::lock_guard lock(fMutex);
        fCalls.push_back(std::move(call));
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(fMutex);
        return fCalls;
    }
    std::size_t count(const std::string& call) const {
        std::lock_guard lock(fMutex);
        return static_cast<std::size_t>(std::count(fCalls.begin(), fCalls.end(), call));
    }
    bool contains(const std::string& call) const { return count(call) > 0; }
    void clear() {
        std::lock_guard lock(fMutex);
        fCalls.clear();
    }

private:
    mutable std::mutex fMutex;
    std::vector<std::string> fCalls;
};

// Every datum emitted through the metrics facade, which it is bound to while it lives.
class RecordingMetrics : public IMetricService {
public:
    struct Datum {
        std::string kind;
        std::string name;
        double value;
        WatchtrelClientTypes::Dimensions dimensions;
    };

    static std::shared_ptr<RecordingMetrics> bind() {
        auto metrics = std::make_shared<RecordingMetrics>();
        Metrics::bootstrap(metrics);
        return metrics;
    }

    std::vector<Datum> named(const std::string& name) const {
        std::lock_guard lock(fMutex);
        std::vector<Datum> found;
        std::copy_if(fData.begin(), fData.end(), std::back_inserter(found),
                     [&](const Datum& datum) { return datum.name == name; });
        return found;
    }

    void emitCount(std::string_view name, double value, const WatchtrelClientTypes::Dimensions& dimensions) override {
        record("count", name, value, dimensions);
    }
    void emitSuccess(std::string_view, const WatchtrelClientTypes::Dimensions&) override {}
    void emitError(std::string_view, const WatchtrelClientTypes::Dimensions&) override {}
    void emitTime(std::string_view name, double value, const WatchtrelClientTypes::StandardUnit& unit,
                  const WatchtrelClientTypes::Dimensions& dimensions) override {
        record("time/" + unit.rawValue(), name, value, dimensions);
    }
    void emitTime(std::string_view name, Timestamp, double value, const WatchtrelClientTypes::StandardUnit& unit,
                  const WatchtrelClientTypes::Dimensions& dimensions) override {
        record("time/" + unit.rawValue(), name, value, dimensions);
    }

protected:
    void runInstrumented(const std::function<void()>& operation, std::string_view,
                         const WatchtrelClientTypes::Dimensions&) override {
        operation();
    }

private:
    void record(std::string kind, std::string_view name, double value,
                const WatchtrelClientTypes::Dimensions& dimensions) {
        std::lock_guard lock(fMutex);
        fData.push_back({std::move(kind), std::string(name), value, dimensions});
    }

    mutable std::mutex fMutex;
    std::vector<Datum> fData;
};

// The viewer of a running session as far as the orchestrator sees it. Its
// custom channel ends at the simulated instance's agent: what is sent reaches
// the agent, and the agent's answers come back to the viewer's delegate on the
// framework's thread, the way a connection delivers them.
class FakeMirelViewer : public MirelViewer {
public:
    explicit FakeMirelViewer(simulator::QuaselAgentSettings agentSettings = {}) : fAgent(std::move(agentSettings)) {}

    CallLog log;
    // Runs inside start(), on the starting thread; answers the start's result.
    std::function<ViewerCommandResult()> onStart = [] {
        return ViewerCommandResult();
    };
    ViewerCommandResult commandResult;

    std::shared_ptr<MirelViewerDelegate> mirelViewerDelegate() const override {
        std::lock_guard lock(fMutex);
        return fDelegate.lock();
    }
    void setMirelViewerDelegate(std::weak_ptr<MirelViewerDelegate> delegate) override {
        std::lock_guard lock(fMutex);
        fDelegate = std::move(delegate);
    }

    ViewerCommandResult start(std::shared_ptr<ViewerClientInfo>, std::shared_ptr<ViewerConfiguration>,
                              bool isReconnect) override {
        log.add(std::string("start(") + (isReconnect ? "reconnect" : "new") + ")");
        return onStart();
    }
    ViewerCommandResult stop(bool shouldNavigateHome) override {
        log.add(std::string("stop(") + (shouldNavigateHome ? "home" : "stay") + ")");
        return commandResult;
    }
    ViewerCommandResult stopAndEndSession(bool shouldNavigateHome) override {
        log.add(std::string("stopAndEndSession(") + (shouldNavigateHome ? "home" : "stay") + ")");
        return commandResult;
    }
    // The user's answer to the leave-session question, given at once; a chosen stop is reported to the delegate as a
    // stop is.
    ViewerLeaveSessionChoice leaveChoice = ViewerLeaveSessionChoice::noSession;
    void leaveSession(const ViewerLeaveSessionQuestion& question, bool shouldNavigateHome,
                      std::function<void(ViewerLeaveSessionChoice)> answered) override {
        log.add("leaveSession(" + question.title + " | " + question.endSessionLabel + " | " + question.disconnectLabel +
                ", " + (shouldNavigateHome ? "home" : "stay") + ")");
        const bool ending = leaveChoice == ViewerLeaveSessionChoice::endSession;
        if (const auto delegate = mirelViewerDelegate();
            delegate && (ending || leaveChoice == ViewerLeaveSessionChoice::disconnect)) {
            delegate->onStreamingStopped(ending, shouldNavigateHome);
        }
        answered(leaveChoice);
    }
    // Without a question: a running session (one the user could be asked about) is stopped as Disconnect stops it.
    bool disconnectWithoutAsking(bool shouldNavigateHome) override {
        log.add(std::string("disconnectWithoutAsking(") + (shouldNavigateHome ? "home" : "stay") + ")");
        if (leaveChoice == ViewerLeaveSessionChoice::noSession) {
            return false;
        }
        if (const auto delegate = mirelViewerDelegate()) {
            delegate->onStreamingStopped(false, shouldNavigateHome);
        }
        return true;
    }

    // The agent answers on the framework's thread, as the connection would.
    ViewerCommandResult sendCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override {
        std::vector<QByteArray> answers;
        {
            std::lock_guard lock(fAgentMutex);
            if (const auto message =
                    simulator::QuaselThriftCodec::decode<quasel::ClientMessage>(QByteArray::fromStdString(data))) {
                fSent.push_back(*message);
            }
            fAgent.onChannelMessage(QString::fromStdString(channel.channelNamespace),
                                    QString::fromStdString(channel.name), QByteArray::fromStdString(data),
                                    [&](const QByteArray& answer) { answers.push_back(answer); });
        }
        for (const auto& answer : answers) {
            deliver(channel, answer.toStdString());
        }
        return {};
    }

    // Hands bytes to the delegate from another thread, as the framework does, and waits until it took them.
    void deliver(const ViewerCustomChannel& channel, const std::string& bytes) {
        std::thread frameworkThread([this, channel, bytes] {
            if (const auto delegate = mirelViewerDelegate()) {
                delegate->onReceivedCustomChannelMessage(channel, bytes);
            }
        });
        frameworkThread.join();
    }
    void deliverNotice(const quasel::ServerMessage& message) {
        deliver({"quasel", "QuaselMessageChannel"}, simulator::QuaselThriftCodec::encode(message).toStdString());
    }
    void deliverAgentNotice(const QString& kind) {
        deliver({"quasel", "QuaselMessageChannel"}, fAgent.notification(kind).value().toStdString());
    }

    // The client messages the agent received, in order.
    std::vector<quasel::ClientMessage> sent() const {
        std::lock_guard lock(fAgentMutex);
        return fSent;
    }
    std::vector<quasel::ClientMessage> sentOfType(quasel::ClientMessageType::type type) const {
        std::vector<quasel::ClientMessage> found;
        for (const auto& message : sent()) {
            if (message.messageType == type) {
                found.push_back(message);
            }
        }
        return found;
    }
    const simulator::QuaselAgentSettings& agentSettings() const { return fAgent.settings(); }

    void setWindowState(ViewerStreamingWindowState state) {
        std::lock_guard lock(fMutex);
        fWindowState = state;
    }
    ViewerStreamingWindowState getStreamingWindowState() override {
        std::lock_guard lock(fMutex);
        return fWindowState;
    }

    void updateTransitionView(bool isVisible, const std::string& text, bool showProgress) override {
        log.add(std::string(isMainThread() ? "" : "OFF-MAIN ") + "transition(" + (isVisible ? "shown" : "hidden") +
                ", " + text + ", " + (showProgress ? "progress" : "no progress") + ")");
    }
    void showInfoNotification(const std::string& title, const std::string& message) override {
        log.add(std::string(isMainThread() ? "" : "OFF-MAIN ") + "card(" + title + " | " + message + ")");
    }
    // The notices over the streaming window, apart from the other calls.
    CallLog notices;
    void showStreamingNotice(const std::string& text, bool underWay) override {
        notices.add(std::string(isMainThread() ? "" : "OFF-MAIN ") + "show(" + text +
                    (underWay ? ", under way)" : ")"));
    }
    void hideStreamingNotice(const std::string& text) override {
        notices.add(std::string(isMainThread() ? "" : "OFF-MAIN ") + "hide(" + text + ")");
    }
    void setAllToolBarItemsEnabled(bool enabled) override {
        log.add(std::string("toolbar(") + (enabled ? "enabled" : "disabled") + ")");
    }
    ViewerCommandResult showUserSettingsUI() override {
        log.add("showUserSettingsUI");
        return commandResult;
    }
    ViewerCommandResult showPerformanceWindow() override {
        log.add("showPerformanceWindow");
        return commandResult;
    }
    ViewerCommandResult triggerShortcut(const ViewerShortcut& shortcut) override {
        log.add("triggerShortcut(" + shortcut.description() + ")");
        return commandResult;
    }
    std::uint64_t getConnectToFirstFrameDuration() override { return 1234; }

    void centerOnStreamingWindow(QWidget*, bool) override {}
    ViewerCommandResult updateStreamingWindowState(ViewerStreamingWindowStateAction) override { return {}; }
    ViewerCommandResult triggerRelativeMouseMode() override { return {}; }
    bool isRelativeMouseModeActive() override { return false; }
    bool updateStreamingViewSize(const ViewerDisplayResolution&) override { return true; }
    void updateRegionalSettingsEnabled(bool) override {}
    void showNotificationWindow() override {}
    void showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>&) override {}
    ViewerCommandResult showFileStorageManagerUI() override { return {}; }
    ViewerCommandResult triggerSwitchApp() override { return {}; }
    ViewerCommandResult setToolbarVisibility(bool) override { return {}; }
    QWidget* getStreamingWindow() override { return nullptr; }
    std::vector<ViewerDisplayResolution> getSupportedDisplayResolutions() override { return {}; }
    ViewerDisplayResolution getCurrentDisplayResolution() override { return {}; }

private:
    mutable std::mutex fMutex;
    std::weak_ptr<MirelViewerDelegate> fDelegate;
    ViewerStreamingWindowState fWindowState;

    mutable std::mutex fAgentMutex;
    simulator::QuaselInstanceAgent fAgent;
    std::vector<quasel::ClientMessage> fSent;
};

class FakeMenuManager : public NullMenuManager {
public:
    explicit FakeMenuManager(CallLog& log) : fLog(log) {}

    void setViewerMenuItemsEnabled(bool enabled) override {
        fLog.add(std::string("menu.setViewerMenuItemsEnabled(") + (enabled ? "true" : "false") + ")");
    }
    void showViewerMenu() override { fLog.add("menu.showViewerMenu"); }
    void hideViewerMenu() override { fLog.add("menu.hideViewerMenu"); }
    void updateMenu() override { fLog.add("menu.updateMenu"); }

private:
    CallLog& fLog;
};

// Records the window requests and whether they came on the main thread, the only one it may be used on.
class FakeWindowManager : public FakeClientWindowManager {
public:
    explicit FakeWindowManager(CallLog& log) : fLog(log) {}

    void showMainWindow() override { record("window.showMainWindow"); }
    void minimizeMainWindow() override { record("window.minimizeMainWindow"); }
    void showLogonWindow(UserLoginType type, const std::vector<std::string>& users) override {
        static const std::map<UserLoginType, std::string> names{
            {UserLoginType::Password, "Password"},
            {UserLoginType::Smartcard, "Smartcard"},
            {UserLoginType::PasswordAndSmartcard, "PasswordAndSmartcard"}};
        std::string list;
        for (const auto& user : users) {
            list += (list.empty() ? "" : ",") + user;
        }
        record("window.showLogonWindow(" + names.at(type) + ", [" + list + "])");
    }

private:
    void record(const std::string& call) { fLog.add((isMainThread() ? "" : "OFF-MAIN ") + call); }

    CallLog& fLog;
};

// The client manager's side of a session: its flags, its menu and window
// managers, and the regional settings it keeps, paired the way the settings
// page shows them (display text) and the instance names them (key).
class FakeClientManager : public ISkyloomClientManager {
public:
    CallLog log;
    bool imageBuilder = false;
    bool onDemand = false;
    bool applicationSettingsEnabled = false;
    bool domainJoined = false;
    bool lifecycleHookEnabled = false;
    std::optional<std::string> applicationId = "app-1";
    std::optional<double> clickTime;
    // Makes the portal refuse to store regional settings.
    bool failPersist = false;

    FakeClientManager()
        : fMenuManager(std::make_shared<FakeMenuManager>(log)),
          fWindowManager(std::make_shared<FakeWindowManager>(log)) {}

    std::shared_ptr<IApplicationMenuManager> applicationMenuManager() const override { return fMenuManager; }
    std::shared_ptr<ISkyloomClientWindowManager> skyloomClientWindowManager() const override { return fWindowManager; }

    void setAppLaunchStreamingInProgress(bool inProgress) override {
        log.add(std::string("setAppLaunchStreamingInProgress(") + (inProgress ? "true" : "false") + ")");
    }
    void reconnectOnMainThread(const ViewerDisconnectEvent& disconnect) override {
        log.add("reconnectOnMainThread(" + std::string(description(disconnect.reason())) +
                (disconnect.answeredWithError() ? ", answered with an error" : "") + ")");
    }
    void closeSession(bool endSession, bool shouldNavigateHome) override {
        log.add(std::string("closeSession(") + (endSession ? "true" : "false") + ", " +
                (shouldNavigateHome ? "true" : "false") + ")");
    }
    void requestQuit(std::function<void()>) override { log.add("requestQuit"); }
    void quitLeavingSession(std::function<void()>) override { log.add("quitLeavingSession"); }
    bool quitHasBegun() const override { return false; }
    void cancelLogon() override { log.add("cancelLogon"); }
    void setIsReconnect(bool isReconnect) override {
        log.add(std::string("setIsReconnect(") + (isReconnect ? "true" : "false") + ")");
    }
    void handleShortcut(const ViewerShortcut& shortcut) override {
        log.add("handleShortcut(" + shortcut.description() + ")");
    }
    void setSelectedDisplayResolution(const ViewerDisplayResolution& resolution) override {
        log.add("setSelectedDisplayResolution(" + resolution.name() + ")");
    }
    void setShowStreamingWindowToolbar(bool show) override {
        log.add(std::string("setShowStreamingWindowToolbar(") + (show ? "true" : "false") + ")");
    }
    bool isImageBuilder() override { return imageBuilder; }
    bool isApplicationSettingsEnabled() override { return applicationSettingsEnabled; }
    bool isOnDemand() override { return onDemand; }
    bool isDomainJoined() override { return domainJoined; }
    bool isLifecycleHookEnabled() override { return lifecycleHookEnabled; }
    std::optional<std::string> getApplicationId() override { return applicationId; }
    std::optional<double> getApplicationClickTimeInUtc() override { return clickTime; }

    // ---- Regional settings ----
    void updateSupportedRegionalSettings(
        std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage> supported) override {
        std::lock_guard lock(fMutex);
        fSupported = std::move(supported);
        log.add("updateSupportedRegionalSettings");
    }
    ViewerRegionalSettingsMetadata getSupportedRegionalSettings() override {
        std::lock_guard lock(fMutex);
        if (!fSupported) {
            return {{}, {}, {}};
        }
        return {displayTexts(fSupported->locales), displayTexts(fSupported->timezones),
                displayTexts(fSupported->inputMethods)};
    }
    ViewerRegionalSettings getCurrentRegionalSettings() override {
        std::lock_guard lock(fMutex);
        return fCurrent;
    }
    void setCurrentRegionalSettings(const std::string& locale, const std::string& timezone,
                                    const std::string& inputMethod) {
        std::lock_guard lock(fMutex);
        fCurrent = pairs(locale, timezone, inputMethod);
    }
    // Pairs each display text with its key among the supported settings; an unknown text gets no key.
    ViewerRegionalSettings createViewerRegionalSettings(const std::string& locale, const std::string& timezone,
                                                        const std::string& inputMethod) override {
        std::lock_guard lock(fMutex);
        const auto keyOf = [](const std::map<std::string, std::string>& supported, const std::string& text) {
            for (const auto& [key, display] : supported) {
                if (display == text) {
                    return std::make_shared<RegionalSettingKeyValue>(key, text);
                }
            }
            return std::make_shared<RegionalSettingKeyValue>("", text);
        };
        const quasel::GetSupportedRegionalSettingsMessage none;
        const auto& supported = fSupported ? *fSupported : none;
        return {keyOf(supported.locales, locale), keyOf(supported.timezones, timezone),
                keyOf(supported.inputMethods, inputMethod)};
    }
    void persistRegionalSettingsAsync(const ViewerRegionalSettings& settings) override {
        log.add("persistRegionalSettings(" + describe(settings) + ")");
        if (failPersist) {
            throw std::runtime_error("portal refused the settings");
        }
    }
    void setEffectiveRegionalSettingsToCurrentRegionalSettings(
        const std::optional<quasel::RegionalSettings>& settings) override {
        log.add("setEffectiveRegionalSettings(" +
                (settings ? settings->locale + ", " + settings->timezone + ", " + settings->inputMethod
                          : std::string("none")) +
                ")");
    }

    static std::string describe(const ViewerRegionalSettings& settings) {
        const auto pair = [](const std::shared_ptr<RegionalSettingKeyValue>& entry) {
            return entry ? entry->key + "=" + entry->value : std::string("none");
        };
        return pair(settings.locale) + ", " + pair(settings.timezone) + ", " + pair(settings.inputMethod);
    }

    // ---- Not used by the orchestrator ----
    void onStartUpUrlChanged(const std::string&, const std::string&) override {}
    void initializeClient() override {}
    bool toggleFullscreenSingleMonitor() override { return false; }
    bool toggleFullscreenSelectedMonitors() override { return false; }
    bool toggleFullscreenAllMonitors() override { return false; }
    void launchUrlFromBrowser(const std::string&) override {}
    bool isValidSkyloomDomain(const std::string&) override { return false; }
    void updateAccountInfo(const SkyloomStackEntity&) override {}
    void updateLocalizedTexts(const std::string&) override {}
    void startStreaming(const std::optional<std::string>&) override {}
    ViewerCommandResult stopStreaming(bool, bool) override { return {}; }
    void launchAppAsync(const std::string&, const std::optional<std::string>&) override {}
    std::optional<quasel::LogonResultMessage> logon(const std::string&, const std::string&,
                                                    const std::string&) override {
        return std::nullopt;
    }
    void showTransitionView(const std::string&) override {}
    void switchWindow(std::int64_t, const std::string&) override {}
    std::optional<quasel::SwitchUserMessage> switchUser() override { return std::nullopt; }
    void sendCtrlAltDelete() override {}
    bool triggerSwitchApp() override { return false; }
    void changeLanguage(const std::string&, const std::string&) override {}
    std::string getLocalizedErrorMessage(const std::exception& error) override { return error.what(); }
    void toggleToolbarVisibility() override {}
    void changeDisplayResolution(const ViewerDisplayResolution&) override {}
    void openFeedbackUrl() override {}

private:
    static std::vector<std::string> displayTexts(const std::map<std::string, std::string>& settings) {
        std::vector<std::string> texts;
        for (const auto& [key, text] : settings) {
            texts.push_back(text);
        }
        return texts;
    }
    static ViewerRegionalSettings pairs(const std::string& locale, const std::string& timezone,
                                        const std::string& inputMethod) {
        return {std::make_shared<RegionalSettingKeyValue>(locale, locale + " text"),
                std::make_shared<RegionalSettingKeyValue>(timezone, timezone + " text"),
                std::make_shared<RegionalSettingKeyValue>(inputMethod, inputMethod + " text")};
    }

    std::shared_ptr<FakeMenuManager> fMenuManager;
    std::shared_ptr<FakeWindowManager> fWindowManager;
    mutable std::mutex fMutex;
    std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage> fSupported;
    ViewerRegionalSettings fCurrent = pairs("de-DE", "Europe/Berlin", "de-DE-qwertz");
};

} // namespace skyloom::test
