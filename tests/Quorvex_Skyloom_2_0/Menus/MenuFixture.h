/*
 * Sets up a test case around a real menu manager. The constructor makes the doubles answer from
 * plain fields and registers two windows as menu bar hosts; a test changes those fields, drives
 * the manager, and reads the result back from the windows' menu bars through the lookup helpers.
 * The field order matters, since the manager is built from the fields declared above it.
 */
#pragma once

#include "Menus/ApplicationMenuManager.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "Quorvex_Skyloom_2_0/Menus/MenuTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"

#include "Json/JsonConverterService.h"
#include "TestSupport/CapturedLog.h"
#include "Windows/MenuBarHosts.h"

#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>

namespace skyloom::test {

// A menu manager with doubles for the viewer, the orchestrator and the action
// handler, drawing into a main window and a streaming window of the test's own.
class MenuFixture : public testing::Test {
protected:
    MenuFixture() {
        using testing::Return;
        // Members are initialised before this body runs, so the manager already exists when these
        // answers are set; during its construction the orchestrator would give gmock's default, a
        // null viewer.
        ON_CALL(*orchestrator, mirelViewer()).WillByDefault(Return(viewer));
        // Captured through this, so a test can flip the flag at any time and the next call sees
        // it.
        ON_CALL(*orchestrator, isStreamingWindowFullscreen()).WillByDefault([this] { return fullscreen; });
        ON_CALL(*orchestrator, isStreamingWindowMultiMonitorMode()).WillByDefault([this] { return multiMonitor; });
        ON_CALL(*viewer, getSupportedDisplayResolutions()).WillByDefault([this] { return resolutions; });
        MenuBarHosts::shared().add(&mainWindow, MenuBarHostKind::mainWindow);
        MenuBarHosts::shared().add(&streamingWindow, MenuBarHostKind::streamingWindow);
    }

    // Lets a test pass a converter of its own while sharing the fixture's doubles. The lambda
    // reads the screen count each time it is called, so a later change takes effect.
    std::shared_ptr<ApplicationMenuManager> makeManager(std::shared_ptr<IJsonConverterService> converter) {
        return std::make_shared<ApplicationMenuManager>(std::move(converter), settings, handler, context, orchestrator,
                                                        [this] { return screens; });
    }

    QAction* action(const std::string& id, std::optional<qlonglong> tag = {}, QMainWindow* window = nullptr) {
        // Without a window the main window's bar is searched; the streaming window has to be
        // passed by pointer.
        return findAction((window ? window : &mainWindow)->menuBar()->actions(), QString::fromStdString(id), tag);
    }

    QMenu* menu(const std::string& id) {
        QAction* found = action(id);
        return found ? found->menu() : nullptr;
    }

    // The visible entries of the menu with this identifier; empty when there is no such menu.
    std::vector<std::string> entries(const std::string& id) {
        QMenu* found = menu(id);
        return found ? visibleEntries(*found) : std::vector<std::string>();
    }

    CapturedLog log;
    bool fullscreen = false;
    bool multiMonitor = false;
    int screens = 1;
    std::vector<ViewerDisplayResolution> resolutions;
    std::shared_ptr<CurrentUserContext> context = std::make_shared<CurrentUserContext>();
    std::shared_ptr<testing::NiceMock<MockViewerManager>> viewer =
        std::make_shared<testing::NiceMock<MockViewerManager>>();
    std::shared_ptr<testing::NiceMock<MockViewerOrchestrator>> orchestrator =
        std::make_shared<testing::NiceMock<MockViewerOrchestrator>>();
    std::shared_ptr<testing::NiceMock<MockSettingsService>> settings =
        std::make_shared<testing::NiceMock<MockSettingsService>>();
    std::shared_ptr<testing::NiceMock<MockMenuActionHandler>> handler =
        std::make_shared<testing::NiceMock<MockMenuActionHandler>>();
    QMainWindow mainWindow;
    QMainWindow streamingWindow;
    std::shared_ptr<ApplicationMenuManager> manager = makeManager(std::make_shared<JsonConverterService>());
};

} // namespace skyloom::test
