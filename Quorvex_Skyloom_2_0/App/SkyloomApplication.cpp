#include "App/SkyloomApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QUrl>

namespace skyloom {

SkyloomApplication::SkyloomApplication(std::vector<std::string> arguments,
                                       std::unique_ptr<SingleInstanceChannel> channel)
    : fLaunchUrls(launchUrls(arguments)), fChannel(std::move(channel)) {}

SkyloomApplication::~SkyloomApplication() = default;

std::vector<std::string> SkyloomApplication::launchUrls(const std::vector<std::string>& arguments) {
    std::vector<std::string> urls;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const QUrl url(QString::fromStdString(arguments[index]), QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String(urlScheme), Qt::CaseInsensitive) == 0) {
            urls.push_back(arguments[index]);
        }
    }
    return urls;
}

bool SkyloomApplication::handOffToRunningClient() const {
    return fChannel->handOff(fLaunchUrls);
}

void SkyloomApplication::start(AppDelegate::Environment environment) {
    fDelegate = std::make_unique<AppDelegate>(std::move(environment));
    QCoreApplication::instance()->installEventFilter(this);
    if (!fChannel->listen()) {
        LOG_WARNING(LogManager::defaultLogger(), "Later starts cannot reach this client: {} cannot be opened",
                    fChannel->serverPath().toStdString());
    }
    QTimer::singleShot(0, this, &SkyloomApplication::finishLaunching);
}

void SkyloomApplication::finishLaunching() {
    fDelegate->applicationDidFinishLaunching();
    if (!fLaunchUrls.empty()) {
        fDelegate->application(fLaunchUrls);
    }
    fChannel->setReceiver([this](const std::vector<std::string>& urls) { onLaterStart(urls); });
    emit launchingFinished();
}

void SkyloomApplication::onLaterStart(const std::vector<std::string>& urls) {
    if (!urls.empty()) {
        fDelegate->application(urls);
        return;
    }
    fDelegate->applicationShouldHandleReopen();
}

// Left to Qt, a quit would try to close every window, and the main window
// refuses its close; the delegate decides instead, on the loop's next turn
// (the request may come from inside a menu), and the application then ends
// without closing its windows one by one.
bool SkyloomApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit || fTerminating || !fDelegate) {
        return false;
    }
    QTimer::singleShot(0, this, [this] {
        fDelegate->applicationShouldTerminate([this] {
            fTerminating = true;
            QCoreApplication::exit(0);
        });
    });
    return true;
}

void SkyloomApplication::terminate() {
    if (fDelegate) {
        fDelegate->applicationWillTerminate();
    }
}

} // namespace skyloom
