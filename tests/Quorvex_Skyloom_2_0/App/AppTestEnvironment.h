/*
 * Lets a test drive AppDelegate's start-up against recording doubles and then check which calls
 * were made and in what order. A test builds an AppTestEnvironment, adjusts its public fields and
 * hands environment() to the delegate. The registration callback in that result fills the
 * container, whose factories create the client manager, settings, metric and update services on
 * demand. The client, window and update managers append to one shared StartUpCalls, so their calls
 * interleave in a single list. The licence answer and the settings service meet in one store file
 * inside the temporary folder.
 */
#pragma once

#include "App/AppDelegate.h"
#include "Container.h"
#include "Core/ISkyloomClientManager.h"
#include "Core/IUpdateManager.h"
#include "Core/SkyloomCommandLine.h"
#include "Json/JsonConverterService.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/TemporaryFolder.h"
#include "Utilities/UserDefaults.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

// The calls that start-up makes on the client manager, its window manager and
// the update manager, in order.
struct StartUpCalls {
    std::vector<std::string> calls;
    // Takes no lock, so the recorders sharing this list must not call it from several threads at
    // once.
    void add(std::string call) { calls.push_back(std::move(call)); }
};

class RecordingUpdateManager : public IUpdateManager {
public:
    explicit RecordingUpdateManager(std::shared_ptr<StartUpCalls> calls) : fCalls(std::move(calls)) {}
    void configureUpdater(bool useBetaEndpoint) override {
        // configureUpdater(true) is recorded as "configureUpdater(beta)", so a test can check the
        // chosen endpoint by comparing strings.
        fCalls->add(std::string("configureUpdater(") + (useBetaEndpoint ? "beta" : "production") + ")");
    }
    void checkForUpdatesInBackground() override { fCalls->add("checkForUpdatesInBackground"); }

private:
    std::shared_ptr<StartUpCalls> fCalls;
};

// Its licence window is answered at once: `licenceAnswer` runs (the environment's user accepts), then the acceptance
// goes on; without it the licence stays unanswered.
class RecordingWindowManager : public FakeClientWindowManager {
public:
    explicit RecordingWindowManager(std::shared_ptr<StartUpCalls> calls) : fCalls(std::move(calls)) {}
    void navigateHome() override { fCalls->add("navigateHome"); }
    void showMainWindow() override { fCalls->add("showMainWindow"); }
    void showEndUserLicenseAgreement(std::function<void()> accepted) override {
        fCalls->add("showEndUserLicenseAgreement");
        // The answer runs before the continuation, so whatever accepted() triggers already finds
        // the acceptance stored. With an empty licenceAnswer, accepted is dropped and start-up
        // goes no further through it.
        if (licenceAnswer) {
            licenceAnswer();
            accepted();
        }
    }
    // Leaves no entry, so expected call lists need not mention it.
    void hideLoadingPage() override {}

    std::function<void()> licenceAnswer;

private:
    std::shared_ptr<StartUpCalls> fCalls;
};

// A container holding the four services the delegate resolves, each a double
// made only when resolved (after logging is set up), around a temporary
// user-defaults store.
class AppTestEnvironment {
public:
    class ContainerResolver : public IDependencyResolver {
    public:
        using IDependencyResolver::resolve;
        // Overriding one overload would hide the base's others; the using declaration keeps them
        // callable.
        std::shared_ptr<void> resolve(const di::TypeKey& type) override { return container.resolve(type); }
        di::Container container{di::ObjectScope::graph};
    };

    // The order of these fields matters: storeFile needs folder, and makeWindowManager() reads
    // both calls and storeFile while the object is still being constructed.
    std::shared_ptr<StartUpCalls> calls = std::make_shared<StartUpCalls>();
    TemporaryFolder folder;
    std::filesystem::path storeFile = folder.file("UserDefaults.ini");
    // Null until the container's factory runs, so expectations can be set on it only after the
    // service was resolved.
    std::shared_ptr<testing::NiceMock<MockClientManager>> clientManager;
    std::shared_ptr<RecordingWindowManager> windowManager = makeWindowManager();
    // Read when the registration callback runs, not when environment() is called. If false, the
    // type stays unregistered and clientManager stays null.
    bool registerClientManager = true;

    AppDelegate::Environment environment(std::vector<std::string> arguments = {"skyloom"}) {
        auto resolver = std::make_shared<ContainerResolver>();
        auto commandLine = std::make_shared<SkyloomCommandLine>([arguments] { return arguments; });
        // The callback keeps the resolver alive but holds a plain pointer to this object, which
        // must therefore outlive its use.
        return {resolver, [this, resolver] { fill(resolver->container); }, commandLine, folder.file("deployment.ini"),
                storeFile};
    }

private:
    std::shared_ptr<RecordingWindowManager> makeWindowManager() {
        auto manager = std::make_shared<RecordingWindowManager>(calls);
        // Captures a copy of the path rather than this. A test can replace or clear the function
        // before start-up to leave the licence unanswered.
        manager->licenceAnswer = [store = storeFile] {
            UserDefaults(store).setValue("EndUserAgreementAccepted", true);
        };
        return manager;
    }

    void fill(di::Container& container) {
        container.registerType<IMetricService>([](di::Resolver&) { return std::make_shared<RecordingMetricService>(); },
                                               di::ObjectScope::container);
        const auto store = storeFile;
        container.registerType<ISkyloomSettingsService>([store](di::Resolver&) {
            return std::make_shared<SkyloomSettingsService>(std::make_shared<JsonConverterService>(),
                                                            std::make_shared<SkyloomUserSettingCategoryProvider>(),
                                                            store);
        });
        if (registerClientManager) {
            container.registerType<ISkyloomClientManager>(
                [this](di::Resolver&) {
                    clientManager = std::make_shared<testing::NiceMock<MockClientManager>>();
                    // Return keeps the pointer held at this moment, so a test that swaps
                    // windowManager must do so before the client manager is resolved.
                    ON_CALL(*clientManager, skyloomClientWindowManager()).WillByDefault(testing::Return(windowManager));
                    ON_CALL(*clientManager, initializeClient()).WillByDefault([this] {
                        calls->add("initializeClient");
                    });
                    ON_CALL(*clientManager, launchUrlFromBrowser(testing::_))
                        .WillByDefault(
                            [this](const std::string& url) { calls->add("launchUrlFromBrowser(" + url + ")"); });
                    return clientManager;
                },
                di::ObjectScope::container);
        }
        const auto recorded = calls;
        container.registerType<IUpdateManager>(
            [recorded](di::Resolver&) { return std::make_shared<RecordingUpdateManager>(recorded); },
            di::ObjectScope::container);
    }
};

} // namespace skyloom::test
