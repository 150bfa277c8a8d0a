/*
 * Supplies test doubles for the client manager, the window manager and the metrics service, so
 * that code can be tested without real windows, sessions or metrics. The first is a gMock class
 * whose answers a test sets up, the second a fake that counts one kind of request, and the third a
 * recorder that is bound behind the Metrics facade. The recorder guards its list with a lock,
 * while the fake's counter is a plain int.
 */
#pragma once

#include "Core/ISkyloomClientManager.h"
#include "Errors/ApplicationError.h"
#include "Metrics/IMetricService.h"
#include "Metrics/Metrics.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <gmock/gmock.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::test {

// A call with no action set gets gMock's default answer: false for bool, a null shared_ptr, an
// empty optional or string, and a default-constructed object where the type allows one. A test
// whose code dereferences a result must set an action first. Each method is marked override, so a
// signature changed in the interface stops the build here instead of leaving a method unmocked.
class MockClientManager : public ISkyloomClientManager {
public:
    MOCK_METHOD(void, onStartUpUrlChanged, (const std::string&, const std::string&), (override));
    MOCK_METHOD(std::shared_ptr<IApplicationMenuManager>, applicationMenuManager, (), (const, override));
    // Null by default, so code that opens windows through this manager needs an action here, for
    // example one that returns a FakeClientWindowManager.
    MOCK_METHOD(std::shared_ptr<ISkyloomClientWindowManager>, skyloomClientWindowManager, (), (const, override));
    MOCK_METHOD(void, initializeClient, (), (override));
    MOCK_METHOD(bool, toggleFullscreenSingleMonitor, (), (override));
    MOCK_METHOD(bool, toggleFullscreenSelectedMonitors, (), (override));
    MOCK_METHOD(bool, toggleFullscreenAllMonitors, (), (override));
    MOCK_METHOD(void, launchUrlFromBrowser, (const std::string&), (override));
    MOCK_METHOD(bool, isValidSkyloomDomain, (const std::string&), (override));
    MOCK_METHOD(void, updateAccountInfo, (const SkyloomStackEntity&), (override));
    MOCK_METHOD(void, setAppLaunchStreamingInProgress, (bool), (override));
    MOCK_METHOD(void, updateLocalizedTexts, (const std::string&), (override));
    MOCK_METHOD(void, startStreaming, (const std::optional<std::string>&), (override));
    MOCK_METHOD(ViewerCommandResult, stopStreaming, (bool, bool), (override));
    MOCK_METHOD(void, reconnectOnMainThread, (const ViewerDisconnectEvent&), (override));
    MOCK_METHOD(void, closeSession, (bool, bool), (override));
    // The callback is received but not run. A test that needs what follows the quit has to call it
    // from an action, such as InvokeArgument with index 0.
    MOCK_METHOD(void, requestQuit, (std::function<void()>), (override));
    MOCK_METHOD(void, quitLeavingSession, (std::function<void()>), (override));
    MOCK_METHOD(bool, quitHasBegun, (), (const, override));
    MOCK_METHOD(void, cancelLogon, (), (override));
    MOCK_METHOD(void, launchAppAsync, (const std::string&, const std::optional<std::string>&), (override));
    MOCK_METHOD(std::optional<quasel::LogonResultMessage>, logon,
                (const std::string&, const std::string&, const std::string&), (override));
    MOCK_METHOD(void, showTransitionView, (const std::string&), (override));
    MOCK_METHOD(void, switchWindow, (std::int64_t, const std::string&), (override));
    MOCK_METHOD(std::optional<quasel::SwitchUserMessage>, switchUser, (), (override));
    MOCK_METHOD(void, sendCtrlAltDelete, (), (override));
    MOCK_METHOD(bool, triggerSwitchApp, (), (override));
    MOCK_METHOD(void, changeLanguage, (const std::string&, const std::string&), (override));
    MOCK_METHOD(std::string, getLocalizedErrorMessage, (const std::exception&), (override));
    MOCK_METHOD(void, persistRegionalSettingsAsync, (const ViewerRegionalSettings&), (override));
    MOCK_METHOD(ViewerRegionalSettingsMetadata, getSupportedRegionalSettings, (), (override));
    MOCK_METHOD(ViewerRegionalSettings, getCurrentRegionalSettings, (), (override));
    MOCK_METHOD(ViewerRegionalSettings, createViewerRegionalSettings,
                (const std::string&, const std::string&, const std::string&), (override));
    MOCK_METHOD(void, updateSupportedRegionalSettings,
                (std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage>), (override));
    MOCK_METHOD(void, handleShortcut, (const ViewerShortcut&), (override));
    MOCK_METHOD(bool, isImageBuilder, (), (override));
    MOCK_METHOD(bool, isApplicationSettingsEnabled, (), (override));
    MOCK_METHOD(bool, isOnDemand, (), (override));
    MOCK_METHOD(bool, isDomainJoined, (), (override));
    MOCK_METHOD(bool, isLifecycleHookEnabled, (), (override));
    MOCK_METHOD(void, setIsReconnect, (bool), (override));
    MOCK_METHOD(std::optional<std::string>, getApplicationId, (), (override));
    MOCK_METHOD(std::optional<double>, getApplicationClickTimeInUtc, (), (override));
    MOCK_METHOD(void, toggleToolbarVisibility, (), (override));
    MOCK_METHOD(void, changeDisplayResolution, (const ViewerDisplayResolution&), (override));
    MOCK_METHOD(void, openFeedbackUrl, (), (override));
    MOCK_METHOD(void, setSelectedDisplayResolution, (const ViewerDisplayResolution&), (override));
    MOCK_METHOD(void, setShowStreamingWindowToolbar, (bool), (override));
    MOCK_METHOD(void, setEffectiveRegionalSettingsToCurrentRegionalSettings,
                (const std::optional<quasel::RegionalSettings>&), (override));
};

// Counts the notices requests; everything else does nothing. (Hand-written:
// the navigation types are only declared here.)
class FakeClientWindowManager : public ISkyloomClientWindowManager {
public:
    // There is no lock, so the calls that raise it and the test that reads it must not run at the
    // same time.
    int thirdPartyNoticesShown = 0;

    void setUpWindows(std::shared_ptr<ISkyloomClientManager>) override {}
    void showMainWindow() override {}
    void minimizeMainWindow() override {}
    void closeMainWindow() override {}
    void navigateHome() override {}
    void navigate(const std::string&, const std::vector<NavParam>&) override {}
    // Null each time, whatever was navigated to before, since navigate() keeps nothing.
    std::shared_ptr<IViewController> getCurrentViewController() override { return nullptr; }
    void showSwitchUserWindow(const std::vector<std::string>&) override {}
    void showClientOptionWindow() override {}
    void showFleetLoginWindow(UserLoginType) override {}
    void showLogonWindow(UserLoginType, const std::vector<std::string>&) override {}
    void showUserSettingsUI() override {}
    bool openFileBrowser() override { return false; }
    void openSystemBrowser(const std::optional<std::string>&) override {}
    void showThirdPartyNoticesWindow() override { ++thirdPartyNoticesShown; }
    void showPerformanceWindow() override {}
    void showAboutAppWindow() override {}
    void showFeedbackWindow() override {}
    // The callback is dropped, so a step that waits for the agreement does not go on under this
    // fake.
    void showEndUserLicenseAgreement(std::function<void()>) override {}
    void closeModalWindow() override {}
    void closeSwitchUserWindow() override {}
    void closeClientOptionWindow() override {}
    // Neither true nor false is delivered, so the reconnect question stays unanswered.
    void showReconnectAlert(const std::string&, std::function<void(bool)>) override {}
    void closeReconnectAlert() override {}
    // Unlike the other callbacks here, this one is run, and before showAlert returns, as if the
    // alert were dismissed at once. The caller must not hold a non-recursive lock that the
    // callback also takes.
    void showAlert(const std::string&, const std::string&, std::function<void()> done) override {
        if (done) {
            done();
        }
    }
    void updateLocalizedTexts(const std::string&) override {}
    void hideLoadingPage() override {}
    void showProgressNotice(const std::string&, const std::string&) override {}
    void closeProgressNotice() override {}
};

// Records the outcomes counted through the metrics facade, which it is bound to
// while it lives.
class RecordingMetricService : public IMetricService {
public:
    struct Outcome {
        std::string name;
        bool success;
        // Compares both members, so a test can check a whole list at once, for example that
        // outcomes() equals {{"Launch", true}, {"Launch", false}}.
        bool operator==(const Outcome&) const = default;
    };

    // Bind before the code under test emits, since outcomes sent to the facade earlier do not
    // reach this object. The returned pointer and the one given to the facade share the same
    // service.
    static std::shared_ptr<RecordingMetricService> bind() {
        auto service = std::make_shared<RecordingMetricService>();
        Metrics::bootstrap(service);
        return service;
    }

    // Copies under the lock, so the result is a snapshot that later emits do not change.
    std::vector<Outcome> outcomes() const {
        std::lock_guard lock(fMutex);
        return fOutcomes;
    }

    void emitCount(std::string_view, double, const WatchtrelClientTypes::Dimensions&) override {}
    // The dimensions are dropped, so two outcomes that differ in them alone compare equal.
    void emitSuccess(std::string_view name, const WatchtrelClientTypes::Dimensions&) override { record(name, true); }
    void emitError(std::string_view name, const WatchtrelClientTypes::Dimensions&) override { record(name, false); }
    void emitTime(std::string_view, double, const WatchtrelClientTypes::StandardUnit&,
                  const WatchtrelClientTypes::Dimensions&) override {}
    void emitTime(std::string_view, Timestamp, double, const WatchtrelClientTypes::StandardUnit&,
                  const WatchtrelClientTypes::Dimensions&) override {}

protected:
    // The operation runs once on the calling thread, and an exception from it passes through. No
    // outcome is added here, because only emitSuccess and emitError do that.
    void runInstrumented(const std::function<void()>& operation, std::string_view,
                         const WatchtrelClientTypes::Dimensions&) override {
        operation();
    }

private:
    void record(std::string_view name, bool success) {
        std::lock_guard lock(fMutex);
        // The name is copied because the text behind a string_view may not outlive the call.
        fOutcomes.push_back({std::string(name), success});
    }

    // Mutable so that the const outcomes() can lock it.
    mutable std::mutex fMutex;
    std::vector<Outcome> fOutcomes;
};

} // namespace skyloom::test
