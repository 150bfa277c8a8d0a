#pragma once

#include "App/AppDelegate.h"
#include "App/PrintJobsQuitQuestion.h"
#include "App/SingleInstanceChannel.h"
#include "App/TerminationSignalWatcher.h"
#include "Windows/ModalKeyboardRelay.h"
#include "Windows/ScaleChangeRepaint.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace skyloom {

// The process around the application delegate: at most one running client
// per user, launch URLs from the command line ("skyloom <url>", as the
// desktop file starts it) and from later starts. A start's URLs are handed
// to the delegate only after launching has finished, when the main window
// exists; a later start without URLs brings the client's windows forward.
// A later start while the client quits, or asks whether to, waits for the quit
// (its question comes forward), and one while a first start's licence agreement is open is kept until it is accepted
// (the agreement comes forward): a cancelled quit follows its URLs, one that goes
// on leaves them to the start, which runs the client once this one has ended.
// A quit of the user's while a print job is under way asks first whether to
// lose it. SIGTERM, SIGINT and SIGHUP quit without asking anybody: a print
// job under way is lost (logged), a running session is left as Disconnect
// leaves it, and the logs and metrics are written out at the normal exit; a
// second signal ends the process at once. Once the event loop has
// ended, nothing is handed back to the main thread any more, and the work of the client's pools is stopped and waited
// for, within a bound, before the application object goes.
//
// Main thread only.
class SkyloomApplication : public QObject {
    Q_OBJECT

public:
    static constexpr const char* urlScheme = "skyloom";
    // How long the quit waits for the work of the client's pools to end once it is told to stop.
    static constexpr std::chrono::milliseconds kPoolsEndBound{3000};

    SkyloomApplication(std::vector<std::string> arguments, std::unique_ptr<SingleInstanceChannel> channel);
    ~SkyloomApplication() override;

    // Hands this start's URLs to the running client, or makes this process the running client when none lives.
    SingleInstanceChannel::Start handOffToRunningClient() const;
    // The running client did not answer: tells the user, and ends the event loop with a failure once they closed it.
    void tellRunningClientNotAnswering();
    // Builds the delegate, takes later starts, and finishes launching once
    // the event loop runs.
    void start(AppDelegate::Environment environment);
    // After the event loop ended, before the application object goes; `status` is the process's exit status.
    void terminate(int status);

    // The arguments that are URLs of the client's scheme, in order.
    static std::vector<std::string> launchUrls(const std::vector<std::string>& arguments);
    // A URL of the client's scheme.
    static bool isLaunchUrl(const std::string& text);

    Q_SIGNAL void launchingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishLaunching();
    // What the Quit command asks for: the delegate decides, on the loop's next turn.
    void requestQuit();
    // Asks about print jobs under way unless done, then lets the delegate decide.
    void askToQuit(bool printJobsAsked);
    // What a termination signal asks for: the delegate quits without a question.
    void quitWithoutAsking(int signalNumber);
    // The delegate let the application end.
    void grantQuit();
    // What a later start's lines ask for: URLs of the client's scheme, and the token of the start's launcher.
    struct LaterStart {
        std::vector<std::string> urls;
        std::string token;
        // Lines of neither kind.
        std::size_t others = 0;
    };
    static LaterStart readLaterStart(std::vector<std::string> lines);
    void onLaterStart(const std::vector<std::string>& lines);
    // True while the user's quit asks about print jobs, the delegate's quit is asked about or under way, or the quit
    // was granted.
    bool isQuitting() const;
    // A later start waits for the user's answer to a question: the quit's (its question, alert or notice), or a first
    // start's licence agreement. That question comes forward, to show why, with the start's token.
    void bringQuestionForward(const std::string& activationToken);

    std::vector<std::string> fLaunchUrls;
    std::unique_ptr<SingleInstanceChannel> fChannel;
    std::unique_ptr<AppDelegate> fDelegate;
    std::unique_ptr<TerminationSignalWatcher> fTerminationSignals;
    std::unique_ptr<ModalKeyboardRelay> fModalKeyboard;
    std::unique_ptr<ScaleChangeRepaint> fScaleChangeRepaint;
    PrintJobsQuitQuestion fPrintJobsQuestion;
    // Set once the delegate let the application end; the quit then goes through.
    bool fTerminating = false;
};

} // namespace skyloom
