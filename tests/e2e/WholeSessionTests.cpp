#include "WholeSessionFixture.h"

#include "App/PrintJobsQuitQuestion.h"
#include "Controls/TransitionView.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Notifications/NotificationActionType.h"
#include "Notifications/NotificationCardView.h"
#include "Notifications/PrintJobsUnderWay.h"
#include "Pages/Catalog/AppItemView.h"
#include "Pages/Catalog/AppLaunchViewController.h"
#include "Pages/Catalog/TileCollectionView.h"
#include "Pages/ErrorPageViewController.h"
#include "StreamingInstanceServer.h"
#include "TestSupport/LoopbackConnectProxy.h"
#include "TestSupport/PdfFiles.h"
#include "TestSupport/ScopedEnvironment.h"
#include "TestSupport/StandingOver.h"
#include "TestSupport/WaitUntil.h"
#include "Viewer/ViewerManager.h"
#include "Views/StreamingNoticeView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace skyloom::test {
namespace {

// The remote file browser as the user sees it: its window, its folder list and its actions menu.
class FileBrowserWindow {
public:
    static QMainWindow* find() {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "FileStorageManagerWindow" && widget->isVisible()) {
                return qobject_cast<QMainWindow*>(widget);
            }
        }
        return nullptr;
    }

    explicit FileBrowserWindow(QMainWindow* window) : fWindow(window) {}

    bool lists(const QString& name) const { return rowOf(name) >= 0; }

    int rowOf(const QString& name) const {
        auto* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name) {
                return row;
            }
        }
        return -1;
    }

    // Selects the entry and chooses the action from the actions menu, as the user does.
    void choose(const QString& action, const std::optional<QString>& entry = std::nullopt) const {
        if (entry) {
            table()->selectRow(rowOf(*entry));
        }
        auto* menu = fWindow->findChild<QMenu*>("FileStorageActionsMenu");
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        for (auto* item : menu->actions()) {
            if (item->text() == action) {
                ASSERT_TRUE(item->isEnabled() && item->isVisible()) << action.toStdString();
                item->trigger();
                return;
            }
        }
        FAIL() << "no action " << action.toStdString();
    }

private:
    QTableView* table() const { return fWindow->findChild<QTableView*>(); }

    QMainWindow* fWindow;
};

// The file browser that `open` brings up, in the instance's "Home Folder" once it lists report.txt within `waitMs` a
// step; none when it did not come to that.
QMainWindow* browserInHomeFolder(int waitMs, const std::function<void()>& open) {
    open();
    QMainWindow* window = nullptr;
    if (!waitUntil([&] { return (window = FileBrowserWindow::find()) != nullptr; }, waitMs)) {
        return nullptr;
    }
    FileBrowserWindow browser(window);
    if (!waitUntil([&] { return browser.lists("Home Folder"); }, waitMs)) {
        return nullptr;
    }
    browser.choose("Open", QString("Home Folder"));
    return waitUntil([&] { return browser.lists("report.txt"); }, waitMs) ? window : nullptr;
}

QFileDialog* openFileDialog() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// A user who answers the next modal dialog of the kind the answer takes: the answer returns false for any other
// dialog. The answer comes from a timer of the main thread, as the dialog may run an event loop of its own (the
// print dialog does).
class ModalDialogUser {
public:
    explicit ModalDialogUser(std::function<bool(QWidget*)> answer) : fAnswer(std::move(answer)) {
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            auto* modal = QApplication::activeModalWidget();
            if (modal && fAnswer(modal)) {
                fAnswered = true;
                fTimer.stop();
            }
        });
        fTimer.start(50);
    }

    bool answered() const { return fAnswered; }

private:
    std::function<bool(QWidget*)> fAnswer;
    QTimer fTimer;
    bool fAnswered = false;
};

// Prints to a PDF file from the system's print dialog.
bool printToFile(QWidget* modal, const std::filesystem::path& output) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    if (!dialog) {
        return false;
    }
    const auto path = QString::fromStdString(output.string());
    if (auto* fileName = dialog->findChild<QLineEdit*>("filename")) {
        fileName->setText(path);
    }
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(path);
    dialog->accept();
    return true;
}

// Says yes to a question.
bool confirm(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
        return false;
    }
    for (auto* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            button->click();
            return true;
        }
    }
    return false;
}

// Picks the answer of the question before a running session is left by its button's (translated) label.
std::function<bool(QWidget*)> leaveSessionAnswer(const char* labelKey) {
    return [label = QString::fromStdString(TranslationLabels::localize(labelKey))](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            return false;
        }
        for (auto* button : box->buttons()) {
            if (button->text() == label) {
                button->click();
                return true;
            }
        }
        return false;
    };
}

// The shown question whose buttons include one with that (translated) label; null when none is shown.
QMessageBox* shownQuestionWithButton(const QString& label) {
    for (auto* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible()) {
            continue;
        }
        for (auto* button : box->buttons()) {
            if (button->text() == label) {
                return box;
            }
        }
    }
    return nullptr;
}

QMessageBox* shownEndSessionQuestion() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text().contains("Do you want to end your session?")) {
            return box;
        }
    }
    return nullptr;
}

bool clickButtonWithRole(QMessageBox* box, QMessageBox::ButtonRole role) {
    for (auto* button : box->buttons()) {
        if (box->buttonRole(button) == role) {
            button->click();
            return true;
        }
    }
    return false;
}

// Picks an item of the window's menu bar by the keyboard, as a user does: its menu opens with the item active and
// Return chooses it, inside the menu's own key event.
void chooseMenuItemByKey(QWidget* window, const QString& identifier) {
    ASSERT_NE(window, nullptr);
    auto* menuBar = window->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    for (auto* menu : menuBar->findChildren<QMenu*>()) {
        for (auto* action : menu->actions()) {
            if (action->objectName() != identifier) {
                continue;
            }
            menu->popup(window->mapToGlobal(QPoint(20, 20)));
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    FAIL() << "no menu item " << identifier.toStdString();
}

// Calls the step every 50 ms until it returns true. The questions of the client once ran event loops of their own,
// inside the call that opened them: a step from a timer runs either way.
class UserSteps {
public:
    explicit UserSteps(std::function<bool()> step) : fStep(std::move(step)) {
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            if (fStep()) {
                fDone = true;
                fTimer.stop();
            }
        });
        fTimer.start(50);
    }

    bool done() const { return fDone; }

private:
    std::function<bool()> fStep;
    QTimer fTimer;
    bool fDone = false;
};

// A session the portal page hands over itself, on an instance started for it, named by a host of the service whose
// name reaches the simulated instance through a loopback proxy set as the system's proxy.
struct DirectSession {
    explicit DirectSession(simulator::PortalSimulator& portal)
        : instance(portal.instances()->start()), endpoint(QString::fromStdString(instance.gatewayEndpoint)),
          instanceHost(QString("instance-direct.skyloom.test:%1").arg(endpoint.port())),
          request(portal.streamingRequest()) {
        request["GatewayEndpoint"] = "wss://" + instanceHost.toStdString() + endpoint.path().toStdString() + "?" +
                                     simulator::instanceQuery(instance.sessionId, instance.token);
    }

    LoopbackConnectProxy proxy;
    const ScopedEnvironment proxyVariables{{{"https_proxy", "http://127.0.0.1:" + std::to_string(proxy.port())},
                                            {"no_proxy", "portal-alpha.skyloom.test,127.0.0.1,localhost"}}};
    const simulator::PortalInstanceFleet::Instance instance;
    const QUrl endpoint;
    const QString instanceHost;
    // The portal page's request to stream the session.
    nlohmann::json request;
};

// The print job's card in the notification window, and the print action chosen on it.
bool choosePrintOnCard() {
    for (auto* widget : QApplication::allWidgets()) {
        auto* card = qobject_cast<NotificationCardView*>(widget);
        if (!card) {
            continue;
        }
        for (auto* dropdown : card->findChildren<QComboBox*>()) {
            const int index = dropdown->findData(static_cast<int>(NotificationActionType::print));
            if (index >= 0) {
                emit dropdown->activated(index);
                return true;
            }
        }
    }
    return false;
}

TEST_F(WholeSession, FromTheLaunchUrlThroughStreamingFilesAndPrintingToTheEndOfTheSession) {
    writeFile(fStorage.file("Home Folder/report.txt"), "figures of the quarter");
    startClientWith(fPortal->portalUrl());

    // The catalog launches the application; the session is polled until it is active, then streamed.
    ASSERT_TRUE(waitForFrames()) << "the streaming window shows the instance's picture";
    EXPECT_TRUE(streaming());
    std::vector<std::string> statuses;
    for (const auto& request : fPortal->requests()) {
        if (request.route == "launch" || request.route == "describe") {
            statuses.push_back(request.route);
        }
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"launch", "describe", "describe", "launch"}))
        << "CREATING at the launch, CREATING, ACTIVE, then the launch that hands the active session over";
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& message : agentReceived()) {
                if (message.messageType == quasel::ClientMessageType::LaunchApp) {
                    return message.launchAppReq.appId == "notepad";
                }
            }
            return false;
        },
        kWaitMs))
        << "the agent is asked to launch the application";

    // A file downloaded from the instance's storage and one uploaded to it, through the file browser.
    QMainWindow* browserWindow = browserInHomeFolder(kWaitMs, [this] { triggerToolbarItem("home-folders"); });
    ASSERT_NE(browserWindow, nullptr) << "the file browser lists report.txt in the home folder";
    FileBrowserWindow browser(browserWindow);
    browser.choose("Download", QString("report.txt"));
    const auto downloaded = fHome.file("Downloads/report.txt");
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(downloaded) && readFile(downloaded).size() == 22; }, kWaitMs));
    EXPECT_EQ(readFile(downloaded), "figures of the quarter");

    writeFile(fHome.file("outbox/minutes.txt"), "minutes of the meeting");
    browser.choose("Upload");
    QFileDialog* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = openFileDialog()) != nullptr; }, kWaitMs));
    picker->selectFile(QString::fromStdString(fHome.file("outbox/minutes.txt").string()));
    static_cast<QDialog*>(picker)->accept(); // the dialog's own accept, through its public base
    const auto uploaded = fStorage.file("Home Folder/minutes.txt");
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(uploaded) && readFile(uploaded).size() == 22; }, kWaitMs));
    EXPECT_EQ(readFile(uploaded), "minutes of the meeting");
    EXPECT_TRUE(waitUntil([&] { return browser.lists("minutes.txt"); }, kWaitMs)) << "the folder is listed again";
    browserWindow->close();

    // A print job of the instance, printed from its card to a PDF file.
    writePdf(fHome.file("job.pdf"), 2);
    ASSERT_TRUE(runOnInstance(0, [&](simulator::StreamingInstanceServer& server) {
        server.print(QString::fromStdString(fHome.file("job.pdf").string()));
    }));
    const auto printed = fHome.file("printed.pdf");
    ModalDialogUser printing([&](QWidget* modal) { return printToFile(modal, printed); });
    viewer()->showNotificationWindow();
    ASSERT_TRUE(waitUntil([&] { return choosePrintOnCard(); }, kWaitMs)) << "the print job's card offers printing";
    ASSERT_TRUE(waitUntil([&] { return printing.answered() && pdfPageCount(printed) == 2; }, kWaitMs));

    // Ending the session, once confirmed, tells the portal, stops the instance and brings the user back to the
    // catalog, still signed in: its applications start a new session.
    ModalDialogUser confirming(confirm);
    triggerToolbarItem("end-session");
    ASSERT_TRUE(waitUntil([&] { return confirming.answered(); }, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return portalAnswered("end-session", 200); }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return !fPortal->instances()->instances().front().running; }, kWaitMs));
    EXPECT_TRUE(
        waitUntil([&] { return !streaming() && !(streamingWindow() && streamingWindow()->isVisible()); }, kWaitMs));
    std::shared_ptr<AppLaunchViewController> catalog;
    ASSERT_TRUE(waitUntil(
        [&] { return (catalog = currentPageAs<AppLaunchViewController>()) != nullptr && mainWindowShown(); }, kWaitMs));
    ASSERT_FALSE(catalog->catalogs().empty());
    catalog->launchApplication(*catalog->catalogs().front().getApplications().front());
    EXPECT_TRUE(waitUntil([&] { return fPortal->instances()->instances().size() == 2u; }, kWaitMs))
        << "a new session was launched";
    EXPECT_TRUE(waitForFrames()) << "and streams";
}

// The page says what the failure means for the user and leads back to the catalog; the status code follows in small
// type.
TEST_F(WholeSession, APortalThatFailsTheLaunchLeadsToTheErrorPageExplainingTheServerError) {
    fPortal->setErrorVariant("launch", simulator::PortalErrorVariant::serverError);
    startClientWith(fPortal->portalUrl());

    std::shared_ptr<ErrorPageViewController> page;
    ASSERT_TRUE(waitUntil([&] { return (page = currentPageAs<ErrorPageViewController>()) != nullptr; }, kWaitMs));
    EXPECT_TRUE(portalAnswered("launch", 500));
    EXPECT_EQ(page->lblErrorTitle()->text().toStdString(),
              TranslationLabels(TranslationLabels::ReserveInstanceErrorTitleMessage).localized());
    EXPECT_EQ(page->lblErrorDescription()->text().toStdString(),
              TranslationErrorMessages(TranslationErrorMessages::QuaselPortalLaunchUserSessionApi_500).localized());
    EXPECT_EQ(page->lblErrorCode()->text().toStdString(), "Error code: 500");
    EXPECT_EQ(page->btnReturn()->text().toStdString(),
              TranslationLabels(TranslationLabels::BackToApplications).localized());
    EXPECT_TRUE(fPortal->instances()->instances().empty()) << "no session was handed out";
    EXPECT_EQ(streamingWindow(), nullptr);
}

// The user clicks a tile whose launch the portal fails at once and leaves the pointer where the tile was; Return on
// the error page goes back to the catalog, which takes its tiles down under the pointer as it loads them again. The
// pointer is over a part of the tile, as it mostly is.
TEST_F(WholeSession, ReturnOnTheErrorPageOfAClickedTileWithThePointerLeftOnItGoesBackToTheCatalog) {
    fPortal->setErrorVariant("launch", simulator::PortalErrorVariant::serverError);
    startClientWith(fPortal->portalUrl());
    auto errorPage = waitForErrorPage();
    ASSERT_NE(errorPage, nullptr);
    const auto catalogWithTiles = [&] {
        std::shared_ptr<AppLaunchViewController> catalog;
        waitUntil(
            [&] {
                catalog = currentPageAs<AppLaunchViewController>();
                return catalog && mainWindowShown() && catalog->applicationsView()->numberOfItems() > 0 &&
                       catalog->applicationsView()->item(0)->isVisible() &&
                       !catalog->transitionView()->isOverlayShown();
            },
            kWaitMs);
        return catalog;
    };
    errorPage->btnReturn()->click();
    const auto catalog = catalogWithTiles();
    ASSERT_NE(catalog, nullptr);

    auto* tile = dynamic_cast<AppItemView*>(catalog->applicationsView()->item(0));
    ASSERT_NE(tile, nullptr);
    auto* window = tile->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto onTile = tile->imgViewApp()->mapTo(tile->window(), tile->imgViewApp()->rect().center());
    // The pointer comes onto the tile from elsewhere in the window.
    QTest::mouseMove(window, QPoint(5, 5));
    QTest::mouseMove(window, onTile);
    ASSERT_EQ(tile->shadowView(), tile->containerBox()) << "the pointer is on the tile";
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onTile);
    errorPage = waitForErrorPage();
    ASSERT_NE(errorPage, nullptr) << "the launch failed";

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : errorPage->window(), Qt::Key_Return);
    ASSERT_NE(catalogWithTiles(), nullptr) << "back on the catalog";
    EXPECT_TRUE(catalog->applicationsView()->item(0)->isVisible());
}

// The portal page hands over a session's connection data itself. Such data must name a host of the service; the
// instance's host name reaches the simulated instance through a loopback proxy set as the system's proxy.
TEST_F(WholeSession, TheCatalogIsSkippedWhenThePortalPageAsksToStreamASessionDirectly) {
    const DirectSession direct(*fPortal);
    fPortal->setStreamingRequest(direct.request);
    startClientWith(fPortal->url("/portal?handoff=streaming"));

    ASSERT_TRUE(waitForFrames());
    EXPECT_EQ(sessionsAccepted(), 1);
    EXPECT_TRUE(direct.proxy.tunnels().contains(direct.instanceHost));
    EXPECT_FALSE(portalAnswered("launch", 200)) << "no session was launched from a catalog";
}

TEST_F(WholeSession, AnInstanceThatDropsMidStreamIsReconnectedToAutomatically) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    ASSERT_EQ(sessionsAccepted(), 1);

    ASSERT_TRUE(runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.dropConnections(); }));

    ASSERT_TRUE(waitUntil([&] { return sessionsAccepted() == 2; }, kWaitMs)) << "the client connects again";
    EXPECT_TRUE(waitForFrames()) << "frames again";
    EXPECT_EQ(fPortal->instances()->instances().size(), 1u) << "the same session, not a new one";
}

// The instance of a dropped session does not come back: the portal answers the reconnect's launch with the session
// being made again and then fails its polls. The dropped session is stopped with the error page shown in the main
// window, and once the portal no longer lists a session to reconnect, the catalog's tile starts a new launch instead
// of asking the stopped session.
TEST_F(WholeSession, AReconnectWhosePollFailsLeavesNoSessionAndTheNextTileLaunchesAnew) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    auto launch = *fPortal->routes().route("launch");
    auto remade = launch;
    auto remadeOnce = std::make_shared<std::atomic<bool>>(false);
    remade.handler = [original = launch.handler, remadeOnce](const httplib::Request& request,
                                                             httplib::Response& response, const std::smatch& match) {
        original(request, response, match);
        if (remadeOnce->exchange(true)) {
            return;
        }
        auto session = nlohmann::json::parse(response.body);
        session["instanceStatus"] = "CREATING";
        session["connectionInformation"] = {{"sessionId", session["connectionInformation"]["sessionId"]}};
        response.set_content(session.dump(), "application/json");
    };
    fPortal->routes().add(remade);
    fPortal->setErrorVariant("describe", simulator::PortalErrorVariant::serverError);

    ModalDialogUser reconnecting(confirm);
    ASSERT_TRUE(runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(9); }));
    ASSERT_TRUE(waitUntil([&] { return reconnecting.answered(); }, kWaitMs)) << "the user asks to reconnect";
    const auto errorPage = waitForErrorPage();
    ASSERT_NE(errorPage, nullptr);
    EXPECT_TRUE(portalAnswered("describe", 500));
    EXPECT_EQ(errorPage->lblErrorTitle()->text().toStdString(),
              TranslationErrorMessages(TranslationErrorMessages::ReserveInstanceErrorTitleMessage).localized());
    EXPECT_TRUE(
        waitUntil([&] { return !streaming() && !(streamingWindow() && streamingWindow()->isVisible()); }, kWaitMs))
        << "the dropped session is stopped";

    fPortal->setErrorVariant("describe", simulator::PortalErrorVariant::none);
    auto sessions = *fPortal->routes().route("sessions");
    sessions.handler = [](const httplib::Request&, httplib::Response& response, const std::smatch&) {
        response.set_content(R"({"sessions":[]})", "application/json");
    };
    fPortal->routes().add(sessions);
    errorPage->btnReturn()->click();
    const auto catalog = waitForCatalog();
    ASSERT_NE(catalog, nullptr);
    const auto launchesBefore = fPortal->requests().size();
    catalog->launchApplication(*catalog->catalogs().front().getApplications().front());
    EXPECT_TRUE(waitForFrames()) << "a new launch streams";
    EXPECT_EQ(sessionsAccepted(), 2);
    const auto requests = fPortal->requests();
    EXPECT_TRUE(std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(launchesBefore), requests.end(),
                            [](const auto& request) { return request.route == "launch"; }))
        << "the tile asked the portal for a session";
}

// A session the portal page started drops, and the user chooses to reconnect: the portal page hands the session over
// again, and it streams once more in its window, on the same instance.
TEST_F(WholeSession, AReconnectThroughThePortalPageStreamsTheDroppedSessionAgain) {
    DirectSession direct(*fPortal);
    direct.request["ReconnectEndpoint"] = fPortal->url("/portal?handoff=streaming&reconnect=1");
    fPortal->setStreamingRequest(direct.request);
    startClientWith(fPortal->url("/portal?handoff=streaming"));
    ASSERT_TRUE(waitForFrames());
    ASSERT_EQ(sessionsAccepted(), 1);

    ModalDialogUser reconnecting(confirm);
    ASSERT_TRUE(runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(9); }));
    ASSERT_TRUE(waitUntil([&] { return reconnecting.answered(); }, kWaitMs)) << "the user asks to reconnect";
    ASSERT_TRUE(waitUntil([&] { return sessionsAccepted() == 2; }, kWaitMs)) << "the client connects again";
    EXPECT_TRUE(waitForFrames()) << "frames again";
    EXPECT_TRUE(streaming());
    EXPECT_EQ(fPortal->instances()->instances().size(), 1u) << "the same session, not a new one";
}

// A session the portal page started drops, and the user chooses to reconnect: the portal page cannot load the
// session's reconnect address. The dropped session is stopped with the error page shown in the main window, and going
// back to the portal starts a new session there rather than loading the reconnect address again.
TEST_F(WholeSession, AReconnectWhosePortalPageFailsLeavesNoSessionAndThePortalStartsANewOne) {
    DirectSession direct(*fPortal);
    direct.request["ReconnectEndpoint"] = fPortal->url("/bad-request");
    fPortal->setStreamingRequest(direct.request);
    startClientWith(fPortal->url("/portal?handoff=streaming"));
    ASSERT_TRUE(waitForFrames());

    ModalDialogUser reconnecting(confirm);
    ASSERT_TRUE(runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(9); }));
    ASSERT_TRUE(waitUntil([&] { return reconnecting.answered(); }, kWaitMs)) << "the user asks to reconnect";
    const auto errorPage = waitForErrorPage();
    ASSERT_NE(errorPage, nullptr);
    EXPECT_TRUE(portalAnswered("bad-request", 400));
    EXPECT_TRUE(
        waitUntil([&] { return !streaming() && !(streamingWindow() && streamingWindow()->isVisible()); }, kWaitMs))
        << "the dropped session is stopped";

    errorPage->btnReturn()->click();
    ASSERT_TRUE(waitUntil([&] { return sessionsAccepted() == 2; }, kWaitMs)) << "the portal starts a new session";
    EXPECT_TRUE(waitForFrames()) << "which streams";
    const auto requests = fPortal->requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& request) { return request.route == "bad-request"; }),
              1)
        << "the reconnect address is not loaded again";
}

// A start that failed leaves nothing in the notifications of the session that follows it: the instance refuses the
// first start's connections, the error page leads back to the catalog, and the next start streams with no card and
// nothing unread.
TEST_F(WholeSession, AFailedStartLeavesNoNotificationInTheNextSession) {
    setUpInstances([](simulator::StreamingInstanceServer& server) {
        server.failNextConnects(2, 4, QStringLiteral("Refused by the test"));
    });
    startClientWith(fPortal->portalUrl());
    const auto errorPage = waitForErrorPage();
    ASSERT_NE(errorPage, nullptr);
    // Back on the catalog, the session the portal still lists is not connected to again by itself: its start failed,
    // and would fail again. A click on its tile starts it anew.
    errorPage->btnReturn()->click();
    std::shared_ptr<AppLaunchViewController> catalog;
    ASSERT_TRUE(waitUntil(
        [&] {
            catalog = currentPageAs<AppLaunchViewController>();
            return catalog && !catalog->catalogs().empty() && !catalog->transitionView()->isOverlayShown();
        },
        kWaitMs));
    catalog->launchApplication(*catalog->catalogs().front().getApplications().front());
    ASSERT_TRUE(waitForFrames());

    EXPECT_FALSE(viewer()->hasNotifications()) << "the bell has nothing unread";
    viewer()->showNotificationWindow();
    QCoreApplication::processEvents();
    for (auto* widget : QApplication::allWidgets()) {
        if (auto* card = qobject_cast<NotificationCardView*>(widget); card && card->isVisible()) {
            ADD_FAILURE() << "a card is shown: " << card->findChild<QLabel*>()->text().toStdString();
        }
    }
}

// Every text a streaming window's notice was shown with, in order.
class NoticeWatcher : public QObject {
public:
    NoticeWatcher() { qApp->installEventFilter(this); }
    ~NoticeWatcher() override { qApp->removeEventFilter(this); }

    std::vector<std::string> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* notice = qobject_cast<StreamingNoticeView*>(watched); notice && event->type() == QEvent::Show) {
            shown.push_back(notice->text().toStdString());
        }
        return false;
    }
};

// The toolbar's Applications button brings the catalog forward; an application chosen there starts in the running
// session, whose window comes back in front of the catalog and says what is starting until the instance answers.
TEST_F(WholeSession, ASecondApplicationStartsInTheSessionWhoseWindowSaysSoInFront) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    triggerToolbarItem("apps");
    std::shared_ptr<AppLaunchViewController> catalog;
    ASSERT_TRUE(waitUntil(
        [&] { return (catalog = currentPageAs<AppLaunchViewController>()) != nullptr && mainWindowShown(); }, kWaitMs));

    NoticeWatcher notices;
    const auto applications = catalog->catalogs().front().getApplications();
    const auto terminal = std::find_if(applications.begin(), applications.end(),
                                       [](const auto& application) { return application->appName() == "terminal"; });
    ASSERT_NE(terminal, applications.end());
    catalog->launchApplication(**terminal);

    EXPECT_TRUE(waitUntil(
        [&] {
            const auto received = agentReceived();
            return std::any_of(received.begin(), received.end(), [](const quasel::ClientMessage& message) {
                return message.messageType == quasel::ClientMessageType::LaunchApp &&
                       message.launchAppReq.appId == "terminal";
            });
        },
        kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return !notices.shown.empty(); }, kWaitMs));
    EXPECT_EQ(notices.shown, std::vector<std::string>{"Starting Terminal…"});
    auto* notice = streamingWindow()->findChild<StreamingNoticeView*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(waitUntil([&] { return notice->isHidden(); }, kWaitMs)) << "gone once the instance started it";
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == streamingWindow(); }, kWaitMs))
        << "the session is in front of the catalog";
    EXPECT_EQ(fPortal->instances()->instances().size(), 1u) << "no second session";
}

// Quitting from a running session asks first: Cancel leaves the session streaming; ending it tells the portal before
// the client quits.
TEST_F(WholeSession, QuittingDuringASessionAsksFirstAndEndsItBeforeTheClientQuits) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    int quits = 0;
    {
        ModalDialogUser cancelling(leaveSessionAnswer("Cancel"));
        requestQuit([&] { ++quits; });
        EXPECT_TRUE(waitUntil([&] { return cancelling.answered(); }, kWaitMs));
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(streaming()) << "a cancelled quit keeps the session";

    ModalDialogUser ending(leaveSessionAnswer("EndSessionAndQuit"));
    requestQuit([&] {
        EXPECT_TRUE(portalAnswered("end-session", 200)) << "the session is ended before the client quits";
        ++quits;
    });
    EXPECT_TRUE(waitUntil([&] { return ending.answered(); }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return !streaming(); }, kWaitMs));
}

// Leaving a session that keeps running on the service returns to the catalog it was started from, whose
// applications start again; closing the streaming window asks first, and its Cancel keeps the session.
TEST_F(WholeSession, LeavingARunningSessionReturnsToItsCatalog) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    {
        ModalDialogUser cancelling(leaveSessionAnswer("Cancel"));
        EXPECT_FALSE(streamingWindow()->close());
        EXPECT_TRUE(waitUntil([&] { return cancelling.answered(); }, kWaitMs));
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(streaming()) << "a cancelled close keeps the session";
    EXPECT_TRUE(streamingWindow()->isVisible());

    ModalDialogUser disconnecting(leaveSessionAnswer("Disconnect"));
    streamingWindow()->close();
    EXPECT_TRUE(waitUntil([&] { return disconnecting.answered(); }, kWaitMs));
    std::shared_ptr<AppLaunchViewController> catalog;
    ASSERT_TRUE(waitUntil(
        [&] { return (catalog = currentPageAs<AppLaunchViewController>()) != nullptr && mainWindowShown(); }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return !streaming(); }, kWaitMs));
    EXPECT_FALSE(portalAnswered("end-session", 200)) << "the session keeps running on the service";
    ASSERT_FALSE(catalog->catalogs().empty());
    ASSERT_FALSE(catalog->catalogs().front().getApplications().empty());

    catalog->launchApplication(*catalog->catalogs().front().getApplications().front());
    ASSERT_TRUE(waitForFrames()) << "the catalog starts streaming again";
    EXPECT_EQ(sessionsAccepted(), 2);

    // The toolbar's Disconnect comes back to the catalog as well.
    triggerToolbarItem("disconnect");
    EXPECT_TRUE(waitUntil(
        [&] { return currentPageAs<AppLaunchViewController>() != nullptr && mainWindowShown() && !streaming(); },
        kWaitMs));
}

// End session chosen in the streaming window's menu by the keyboard; while its question is open the instance ends
// the session for inactivity. The question of a session that ended closes, and the reconnect question comes alone;
// its Cancel leaves the user at the catalog with no question left.
TEST_F(WholeSession, TheEndSessionQuestionOfASessionTheInstanceEndedClosesBeforeTheReconnectQuestion) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    const auto reconnectLabel = QString::fromStdString(TranslationLabels(TranslationLabels::ReConnect).localized());
    bool ended = false;
    bool reconnectAsked = false;
    bool stacked = false;
    UserSteps user([&] {
        if (auto* reconnect = shownQuestionWithButton(reconnectLabel)) {
            reconnectAsked = true;
            stacked = stacked || shownEndSessionQuestion() != nullptr;
            clickButtonWithRole(reconnect, QMessageBox::RejectRole);
            return false;
        }
        auto* question = shownEndSessionQuestion();
        if (question && !ended) {
            ended = true;
            runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(9); });
            return false;
        }
        if (question && reconnectAsked) {
            // Left open under the reconnect question: answered, so that the run ends.
            clickButtonWithRole(question, QMessageBox::RejectRole);
            return false;
        }
        return reconnectAsked && !question;
    });
    chooseMenuItemByKey(streamingWindow(), "end-session");

    ASSERT_TRUE(waitUntil([&] { return user.done(); }, kWaitMs));
    EXPECT_FALSE(stacked) << "the reconnect question opened over the end-session question of the ended session";
    EXPECT_TRUE(
        waitUntil([&] { return currentPageAs<AppLaunchViewController>() != nullptr && mainWindowShown(); }, kWaitMs));
    EXPECT_FALSE(portalAnswered("end-session", 200)) << "nobody said yes";
}

// The session drops and the user is asked whether to reconnect it; before answering, the user follows a link that
// starts another session in its place. The question was about the session that dropped: it closes once the new one
// starts, which streams.
TEST_F(WholeSession, TheReconnectQuestionOfADroppedSessionClosesWhenALinkStartsAnother) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    const auto reconnectLabel = QString::fromStdString(TranslationLabels(TranslationLabels::ReConnect).localized());
    runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(9); });
    ASSERT_TRUE(waitUntil([&] { return shownQuestionWithButton(reconnectLabel) != nullptr; }, kWaitMs));

    followLink(fPortal->portalUrl());
    ASSERT_TRUE(waitUntil([&] { return streaming(); }, kWaitMs));
    EXPECT_TRUE(waitForFrames());
    EXPECT_TRUE(waitUntil([&] { return shownQuestionWithButton(reconnectLabel) == nullptr; }, kWaitMs))
        << "the question of the dropped session stays over the new one";
}

// The user started an application from the catalog and, while it streams, follows a link to the portal again. The
// portal hands back the session that runs, naming no application; the streaming windows of that session are named
// after its application all the same, the one it opens with and the one an automatic reconnect makes later.
TEST_F(WholeSession, TheWindowsOfASessionALinkReconnectsWhileItStreamsAreNamedAfterItsApplication) {
    auto pickFromCatalog = fPortal->catalogRequest();
    pickFromCatalog.erase("AppId");
    fPortal->setCatalogRequest(pickFromCatalog);
    startClientWith(fPortal->portalUrl());
    const auto catalog = waitForCatalog();
    ASSERT_NE(catalog, nullptr);
    catalog->launchApplication(*catalog->catalogs().front().getApplications().front());
    ASSERT_TRUE(waitForFrames());
    ASSERT_EQ(streamingWindow()->windowTitle().toStdString(), "Notepad");

    followLink(fPortal->portalUrl());
    ASSERT_TRUE(waitUntil([&] { return sessionsAccepted() == 2; }, kWaitMs));
    ASSERT_TRUE(waitForFrames());
    EXPECT_EQ(streamingWindow()->windowTitle().toStdString(), "Notepad");
    EXPECT_EQ(fPortal->instances()->instances().size(), 1u) << "the same session, not a new one";

    ASSERT_TRUE(runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.dropConnections(); }));
    ASSERT_TRUE(waitUntil([&] { return sessionsAccepted() == 3; }, kWaitMs)) << "the client connects again";
    ASSERT_TRUE(waitForFrames());
    EXPECT_EQ(streamingWindow()->windowTitle().toStdString(), "Notepad");
}

// The user closes the streaming window and is asked whether to leave; meanwhile the service ends the session (a
// server error, which no reconnect mends). The question closes with its session, and the window closes as any ended
// session's does: the user is back at the catalog, whose applications start again. Cancel, when the question is
// still there to answer, changes nothing of that.
TEST_F(WholeSession, ASessionTheServiceEndsWhileItsLeaveQuestionIsOpenLeavesAWorkingCatalog) {
    constexpr quint32 kInternalServerError = 3;
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    const auto disconnectLabel = QString::fromStdString(TranslationLabels::localize("Disconnect"));
    bool ended = false;
    UserSteps user([&] {
        auto* question = shownQuestionWithButton(disconnectLabel);
        if (question && !ended) {
            ended = true;
            runOnInstance(
                0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(kInternalServerError); });
            return false;
        }
        if (question && !streaming()) {
            clickButtonWithRole(question, QMessageBox::RejectRole);
            return false;
        }
        return ended && !question && !streaming();
    });
    EXPECT_FALSE(streamingWindow()->close()) << "the close waits for the answer";

    ASSERT_TRUE(waitUntil([&] { return user.done(); }, kWaitMs));
    const auto catalog = waitForCatalog();
    ASSERT_NE(catalog, nullptr) << "the user is back at the catalog";
    EXPECT_FALSE(streamingWindow() && streamingWindow()->isVisible());
    catalog->launchApplication(*catalog->catalogs().front().getApplications().front());
    EXPECT_TRUE(waitForFrames()) << "a new launch streams";
}

// The user has the upload dialog open over the file browser and the print dialog over the streaming window when the
// service ends the session (a server error, which no reconnect mends). The session's windows close, and its dialogs
// with them, unanswered: no dialog is left whose answer would act on a session that is gone.
TEST_F(WholeSession, TheDialogsOfASessionTheServiceEndsCloseWithIt) {
    constexpr quint32 kInternalServerError = 3;
    writeFile(fStorage.file("Home Folder/report.txt"), "figures of the quarter");
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());

    QMainWindow* browserWindow = browserInHomeFolder(kWaitMs, [this] { triggerToolbarItem("home-folders"); });
    ASSERT_NE(browserWindow, nullptr) << "the file browser lists report.txt in the home folder";
    FileBrowserWindow browser(browserWindow);
    browser.choose("Upload");
    QPointer<QFileDialog> picker;
    ASSERT_TRUE(waitUntil([&] { return (picker = openFileDialog()) != nullptr; }, kWaitMs));

    writePdf(fHome.file("job.pdf"), 1);
    ASSERT_TRUE(runOnInstance(0, [&](simulator::StreamingInstanceServer& server) {
        server.print(QString::fromStdString(fHome.file("job.pdf").string()));
    }));
    viewer()->showNotificationWindow();
    ASSERT_TRUE(waitUntil([&] { return choosePrintOnCard(); }, kWaitMs)) << "the print job's card offers printing";
    QPointer<QPrintDialog> printDialog;
    ASSERT_TRUE(waitUntil(
        [&] {
            printDialog = test::standingOver<QPrintDialog>(*streamingWindow());
            return printDialog && printDialog->isVisible();
        },
        kWaitMs));

    ASSERT_TRUE(runOnInstance(
        0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(kInternalServerError); }));
    ASSERT_TRUE(waitUntil([&] { return !streaming() && !FileBrowserWindow::find(); }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return picker.isNull() || !picker->isVisible(); }, kWaitMs))
        << "the upload dialog outlived its session";
    EXPECT_TRUE(waitUntil([&] { return printDialog.isNull() || !printDialog->isVisible(); }, kWaitMs))
        << "the print dialog outlived its session";
}

// A question is open when the network drops, and the automatic reconnect streams the session again in a new window
// (the old one, and its menu, go). The answer then acts on the session the user sees: the close button's Disconnect
// leaves it running on the service, and End session chosen in the menu by the keyboard ends it on the portal.
TEST_F(WholeSession, AQuestionAnsweredAfterAReconnectActsOnTheReconnectedSession) {
    const struct {
        const char* name;
        bool fromMenu;
        bool ends;
    } cases[] = {
        {"close button, Disconnect", false, false},
        {"End session from the menu by the keyboard, yes", true, true},
    };
    startClientWith(fPortal->portalUrl());
    const auto disconnectLabel = QString::fromStdString(TranslationLabels::localize("Disconnect"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(waitForFrames());
        const QPointer<QWidget> firstWindow = streamingWindow();
        const int accepted = sessionsAccepted();
        bool dropped = false;
        UserSteps user([&] {
            auto* question = c.fromMenu ? shownEndSessionQuestion() : shownQuestionWithButton(disconnectLabel);
            if (!question) {
                return false;
            }
            if (!dropped) {
                dropped = true;
                runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.dropConnections(); });
                return false;
            }
            if (sessionsAccepted() == accepted || streamingWindow() == firstWindow.data() || !showsInstancePicture()) {
                return false;
            }
            return clickButtonWithRole(question, QMessageBox::AcceptRole);
        });
        if (c.fromMenu) {
            chooseMenuItemByKey(streamingWindow(), "end-session");
        } else {
            streamingWindow()->close();
        }

        ASSERT_TRUE(waitUntil([&] { return user.done(); }, kWaitMs)) << "the question stays open over the reconnect";
        const auto catalog = waitForCatalog();
        ASSERT_NE(catalog, nullptr) << "the reconnected session was left";
        EXPECT_TRUE(
            waitUntil([&] { return !streaming() && !(streamingWindow() && streamingWindow()->isVisible()); }, kWaitMs));
        EXPECT_EQ(waitUntil([&] { return portalAnswered("end-session", 200); }, c.ends ? kWaitMs : 500), c.ends);
        catalog->launchApplication(*catalog->catalogs().front().getApplications().front());
    }
}

// The user quits while a session streams and a print job is under way: the main window is put away while the session
// streams, so the quit's question stands over no window. The owner then ends the session under the question, and the
// main window comes back with the catalog, activated: the question, still waiting, stands over it, in front, where
// the keyboard goes.
TEST_F(WholeSession, TheQuitsPrintQuestionStaysInFrontWhenTheSessionEndsUnderIt) {
    constexpr quint32 kDisconnectByOwner = 11;
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    ASSERT_FALSE(mainWindowShown());
    const auto job = PrintJobsUnderWay::begin();
    int quits = 0;
    PrintJobsQuitQuestion question;
    question.ask([this]() -> QWidget* { return mainWindowShown() ? currentPage()->view()->window() : nullptr; },
                 [&] { ++quits; });
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);

    ASSERT_TRUE(runOnInstance(
        0, [](simulator::StreamingInstanceServer& server) { server.disconnectSessions(kDisconnectByOwner); }));
    ASSERT_NE(waitForCatalog(), nullptr);
    const auto* mainWindow = currentPage()->view()->window();
    EXPECT_TRUE(waitUntil(
        [&] {
            return box && box->isVisible() && box->windowHandle()->transientParent() == mainWindow->windowHandle() &&
                   QApplication::activeWindow() == box;
        },
        kWaitMs))
        << "the question stands over " << (box && box->windowHandle()->transientParent() ? "a window" : "no window")
        << "; the active window is " << (QApplication::activeWindow() == mainWindow ? "the main window" : "another");
    EXPECT_TRUE(question.isOpen());
    EXPECT_EQ(quits, 0);
}

} // namespace
} // namespace skyloom::test
