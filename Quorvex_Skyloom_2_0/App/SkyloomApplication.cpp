#include "App/SkyloomApplication.h"

#include "App/RunningClientNotAnsweringAlert.h"

#include "Logging/LogWriteQueue.h"
#include "Metrics/QueuedMetricPublisher.h"
#include "Notifications/PdfFilePrinter.h"
#include "Notifications/PrintJobsUnderWay.h"
#include "Threading/ApplicationLoopEnd.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Windows/WindowActivation.h"
#include "Windows/WindowMinimizing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace skyloom {

// Two things are not left to the toolkit. Its automatic quit, when the last window closed or a library let go of the
// last hold it took on the application (a desktop's file jobs take one), would come as a quit of the user's. And a
// desktop's theme would draw the file dialogs, and the file chooser inside the print dialog, itself: GNOME's runs GLib
// loops of its own under the toolkit's, KDE's stands outside the dialog's widgets, and neither is seen by what keeps a
// dialog alive through its loops (StockDialog). Set before any dialog is made: a file dialog takes the desktop's when
// it is made.
SkyloomApplication::SkyloomApplication(std::vector<std::string> arguments,
                                       std::unique_ptr<SingleInstanceChannel> channel)
    : fLaunchUrls(launchUrls(arguments)), fChannel(std::move(channel)) {
    QCoreApplication::setQuitLockEnabled(false);
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

SkyloomApplication::~SkyloomApplication() = default;

std::vector<std::string> SkyloomApplication::launchUrls(const std::vector<std::string>& arguments) {
    std::vector<std::string> urls;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        if (isLaunchUrl(arguments[index])) {
            urls.push_back(arguments[index]);
        }
    }
    return urls;
}

bool SkyloomApplication::isLaunchUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String(urlScheme), Qt::CaseInsensitive) == 0;
}

SingleInstanceChannel::Start SkyloomApplication::handOffToRunningClient() const {
    const auto start = fChannel->handOff(fLaunchUrls, WindowActivation::launcherToken().value_or(std::string()));
    if (start == SingleInstanceChannel::Start::notAnswering) {
        LOG_WARNING(LogManager::defaultLogger(), "The running client does not answer: this start ends");
    }
    return start;
}

void SkyloomApplication::tellRunningClientNotAnswering() {
    auto* alert = new RunningClientNotAnsweringAlert(!fLaunchUrls.empty(), fChannel->serverPath());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QDialog::finished, this, [] { QCoreApplication::exit(1); });
    alert->open();
}

void SkyloomApplication::start(AppDelegate::Environment environment) {
    fDelegate = std::make_unique<AppDelegate>(std::move(environment));
    QCoreApplication::instance()->installEventFilter(this);
    fModalKeyboard = std::make_unique<ModalKeyboardRelay>();
    fScaleChangeRepaint = std::make_unique<ScaleChangeRepaint>();
    fTerminationSignals = std::make_unique<TerminationSignalWatcher>();
    if (!fTerminationSignals->isWatching()) {
        LOG_WARNING(LogManager::defaultLogger(), "Termination signals end the client without a quit: {}",
                    strerror(errno));
    }
    connect(fTerminationSignals.get(), &TerminationSignalWatcher::terminationRequested, this,
            &SkyloomApplication::quitWithoutAsking);
    fChannel->setQuitCheck([this] { return isQuitting(); });
    connect(fChannel.get(), &SingleInstanceChannel::startHeld, this, &SkyloomApplication::bringQuestionForward);
    connect(fChannel.get(), &SingleInstanceChannel::startKept, this, &SkyloomApplication::bringQuestionForward);
    if (!fChannel->listen()) {
        LOG_WARNING(LogManager::defaultLogger(), "Later starts cannot reach this client: {} cannot be opened",
                    fChannel->serverPath().toStdString());
    }
    QTimer::singleShot(0, this, &SkyloomApplication::finishLaunching);
}

// A user who quit in the licence window gets nothing of the start: no waiting launch URL is followed (a sign-in
// URL would open the browser on the identity provider) and no later start is heard.
void SkyloomApplication::finishLaunching() {
    fDelegate->applicationDidFinishLaunching([self = QPointer<SkyloomApplication>(this)] {
        if (!self) {
            return;
        }
        if (!self->fLaunchUrls.empty()) {
            self->fDelegate->application(self->fLaunchUrls);
        }
        self->fChannel->setReceiver(
            [app = self.data()](const std::vector<std::string>& urls) { app->onLaterStart(urls); });
        emit self->launchingFinished();
    });
}

// Any program of the user may write to the socket: a line is taken as the command line's URLs are, and a message
// with lines but none of the client's scheme nor a token is not a start of this client and does nothing. The start's
// activation token serves the window that this start brings forward, and no later one.
void SkyloomApplication::onLaterStart(const std::vector<std::string>& lines) {
    const auto start = readLaterStart(lines);
    if (start.others > 0) {
        LOG_WARNING(LogManager::defaultLogger(),
                    "A later start sent {} lines that are not launch URLs; they are ignored", start.others);
        if (start.urls.empty()) {
            return;
        }
    }
    WindowActivation::withToken(start.token, [this, &start] {
        if (!start.urls.empty()) {
            fDelegate->application(start.urls);
            return;
        }
        fDelegate->applicationShouldHandleReopen();
    });
}

// A token that cannot be one is left out.
SkyloomApplication::LaterStart SkyloomApplication::readLaterStart(std::vector<std::string> lines) {
    LaterStart start;
    start.token = SingleInstanceChannel::takeActivationToken(lines);
    for (const auto& line : lines) {
        if (isLaunchUrl(line)) {
            start.urls.push_back(line);
        } else {
            ++start.others;
        }
    }
    if (!start.token.empty() && !WindowActivation::isToken(start.token)) {
        LOG_WARNING(LogManager::defaultLogger(), "A later start sent an activation token that cannot be one: left out");
        start.token.clear();
    }
    return start;
}

// A link taken now would go through the portal and the catalog and start streaming, to be cut by the quit's end.
bool SkyloomApplication::isQuitting() const {
    return fTerminating || fPrintJobsQuestion.isOpen() || (fDelegate && fDelegate->quitHasBegun());
}

// A question stands over its window as the desktop's transient of it, with or without a widget parent: that window
// comes back first if the user put it away, and the question with it. On Wayland neither can be brought back from the
// desktop's minimised state, nor raised: the desktop decides what the question's activation does, which it grants for
// the start's activation token. A first start's licence agreement stands over no window.
void SkyloomApplication::bringQuestionForward(const std::string& activationToken) {
    auto* modal = QApplication::activeModalWidget();
    if (!modal) {
        return;
    }
    const auto* handle = modal->windowHandle();
    const auto* overHandle = handle ? handle->transientParent() : nullptr;
    for (auto* window : QApplication::topLevelWidgets()) {
        if (overHandle && window->windowHandle() == overHandle) {
            WindowMinimizing::unminimize(*window);
            window->raise();
        }
    }
    WindowActivation::withToken(activationToken, [modal] { WindowActivation::activate(*modal); });
}

// Left to Qt, a quit would try to close every window, and the main window
// refuses its close; the delegate decides instead, on the loop's next turn
// (the request may come from inside a menu), and the application then ends
// without closing its windows one by one.
bool SkyloomApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit || fTerminating || !fDelegate) {
        return false;
    }
    requestQuit();
    return true;
}

void SkyloomApplication::requestQuit() {
    if (fTerminating || !fDelegate) {
        return;
    }
    QTimer::singleShot(0, this, [this] { askToQuit(false); });
}

// A print job under way would be lost: the user decides first whether to quit all the same, before the delegate asks
// about a running session; a quit asked for again meanwhile brings that question forward. A quit already under way
// waits for its closes only, and is not asked about again.
void SkyloomApplication::askToQuit(bool printJobsAsked) {
    if (fTerminating) {
        return;
    }
    if (!printJobsAsked && fPrintJobsQuestion.isOpen()) {
        fPrintJobsQuestion.bringForward();
        return;
    }
    if (!printJobsAsked && PrintJobsUnderWay::count() > 0 && !fDelegate->quitHasBegun()) {
        LOG_INFO(LogManager::defaultLogger(), "Asked to quit while a print job is under way: the user decides first");
        fPrintJobsQuestion.ask([this] { return fDelegate->mainWindowInSight(); }, [this] { askToQuit(true); });
        return;
    }
    fDelegate->applicationShouldTerminate([this] { grantQuit(); });
}

// A desktop's logout or a service manager is not a person to ask, and waits for nobody: the delegate quits at once.
// Only one signal gets here: the watcher gave the signals their default action back.
void SkyloomApplication::quitWithoutAsking(int signalNumber) {
    LOG_INFO(LogManager::defaultLogger(), "Asked to quit by signal {} ({}); another one ends the client at once",
             signalNumber, strsignal(signalNumber));
    if (fTerminating || !fDelegate) {
        return;
    }
    fPrintJobsQuestion.close();
    if (PrintJobsUnderWay::count() > 0) {
        LOG_WARNING(LogManager::defaultLogger(),
                    "A print job under way is lost unless it ends within {} ms: nobody is asked at this quit",
                    PdfFilePrinter::kFinishingTimeAtQuit.count());
    }
    fDelegate->applicationShouldTerminateWithoutAsking([this] { grantQuit(); });
}

// A start handed over from now on would reach an application that is going away: the channel stops listening, and
// the starts it held wait for this client to end, to run the next one.
void SkyloomApplication::grantQuit() {
    fTerminating = true;
    fChannel->stopListening();
    QCoreApplication::exit(0);
}

// The event loop has ended and will not run again: what waited for its end goes first (the windows and dialogs still
// kept, the portal's page, the calls waiting for the main thread), nothing is handed back to it from now on, and the
// client's pools end before the application object goes, so that no task runs while it or the process's static
// objects are torn down. A task that did not end within the bound (a peer that keeps a transfer alive) would do just
// that: the process then ends here, once its logs and metrics are written out, without tearing anything down. Once the
// pools ended, what their dropped hand-backs held goes here, on this thread. A termination signal from now on finds
// nobody to ask and must not end the teardown by its default action: the signals stay held until the process exits.
void SkyloomApplication::terminate(int status) {
    if (fTerminationSignals) {
        fTerminationSignals->holdUntilExit();
    }
    ApplicationLoopEnd::reach();
    closeMainThreadHandBacks();
    const bool poolsEnded = WaitingThreadPool::shutDownAll(kPoolsEndBound);
    if (poolsEnded) {
        releaseDroppedHandBacks();
    } else {
        LOG_WARNING(LogManager::defaultLogger(),
                    "Work under way did not end within {} ms of the quit; the client ends without waiting for it",
                    kPoolsEndBound.count());
    }
    if (fDelegate) {
        fDelegate->applicationWillTerminate();
    }
    if (poolsEnded) {
        return;
    }
    QueuedMetricPublisher::waitUntilAllPublished();
    LogWriteQueue::shared().waitUntilIdle();
    std::_Exit(status);
}

} // namespace skyloom
