#include "UpdateAlert.h"

#include "UpdateError.h"

#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Windows/AddressNotice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace softwareupdate {

namespace {
// Small enough to leave most of a 1280x720 screen to the streaming window; longer notes scroll.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
} // namespace

UpdateAlert::UpdateAlert(AppcastItem item, const std::string& currentVersion, HttpsFetcher fetcher,
                         std::function<void(UpdateChoice)> reply, QWidget* parent)
    : QDialog(parent), fItem(std::move(item)), fReply(std::move(reply)),
      fOpenPage([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setWindowTitle(tr("Software Update"));
    resize(kWidth, kHeight);
    setAttribute(Qt::WA_DeleteOnClose, false);

    const auto application = QGuiApplication::applicationDisplayName();
    fHeadline = new QLabel(tr("A new version of %1 is available.").arg(application), this);
    auto font = fHeadline->font();
    font.setBold(true);
    fHeadline->setFont(font);
    fVersion =
        new QLabel(tr("Version %1 is available; you have version %2.")
                       .arg(QString::fromStdString(fItem.displayVersionString), QString::fromStdString(currentVersion)),
                   this);
    // The version comes from the feed: shown as it is, never as markup.
    fVersion->setTextFormat(Qt::PlainText);
    fVersion->setWordWrap(true);
    auto* notesTitle = new QLabel(tr("Release notes:"), this);
    fReleaseNotes = new QPlainTextEdit(this);
    fReleaseNotes->setReadOnly(true);

    fReleasePageButton = new QPushButton(tr("Open Release Page"), this);
    fLaterButton = new QPushButton(tr("Later"), this);
    const bool hasReleasePage = fItem.infoURL && HttpsFetcher::isHttpsUrl(*fItem.infoURL);
    fReleasePageButton->setEnabled(hasReleasePage);
    connect(fReleasePageButton, &QPushButton::clicked, this, [this] { choose(UpdateChoice::openReleasePage); });
    connect(fLaterButton, &QPushButton::clicked, this, [this] { choose(UpdateChoice::later); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(fLaterButton);
    buttons->addWidget(fReleasePageButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fHeadline);
    layout->addWidget(fVersion);
    layout->addWidget(notesTitle);
    layout->addWidget(fReleaseNotes, 1);
    layout->addLayout(buttons);

    loadReleaseNotes(fetcher);
    // It opens in a corner of the screen, stacked above the window the user looks at (the streaming window once a
    // session runs) as that window's dependent, and never takes the keyboard by itself: the windows the user opens
    // afterwards (the settings, the file browser) open above it, and no button answers a Return typed for another
    // window. Staying above every window instead would leave it over the middle of those.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QRect UpdateAlert::cornerPlacement(const QSize& frame, const QRect& area) {
    QRect placed(QPoint(0, 0), frame);
    placed.moveBottomRight(area.bottomRight() - QPoint(kScreenMargin, kScreenMargin));
    // A screen smaller than the window keeps its title bar and buttons reachable.
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    return placed;
}

// The window a later window depends on, through its transient parents.
QWidget* UpdateAlert::primaryWindowOf(QWidget* widget) {
    if (widget == nullptr || widget->windowHandle() == nullptr) {
        return nullptr;
    }
    QWindow* handle = widget->windowHandle();
    while (handle->transientParent() != nullptr) {
        handle = handle->transientParent();
    }
    const auto windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [handle](const QWidget* window) { return window->windowHandle() == handle; });
    return found == windows.end() ? nullptr : *found;
}

// The main window or a streaming window, the application's main windows, as opposed to the windows the user opens
// from them (the settings, the about or options window), which a main window's offer should not cover.
bool UpdateAlert::isPrimaryWindow(const QWidget* widget) const {
    return qobject_cast<const QMainWindow*>(widget) != nullptr && widget->isWindow() && widget->isVisible() &&
           !widget->isMinimized() && widget->windowHandle() != nullptr &&
           widget->windowHandle()->transientParent() == nullptr;
}

// The application's window the user looks at: the one the active window belongs to, else a visible one.
QWidget* UpdateAlert::windowInFront() const {
    if (auto* front = primaryWindowOf(QApplication::activeWindow()); isPrimaryWindow(front)) {
        return front;
    }
    const auto windows = QApplication::topLevelWidgets();
    const auto found =
        std::find_if(windows.begin(), windows.end(), [this](const QWidget* window) { return isPrimaryWindow(window); });
    return found == windows.end() ? nullptr : *found;
}

void UpdateAlert::stayAbove(QWidget* window) {
    fAbove = window;
    if (window != nullptr) {
        windowHandle()->setTransientParent(window->windowHandle());
    }
    // On the screen of the window it belongs to; where the user moved it on that screen, it stays.
    QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr || screen == fScreen) {
        return;
    }
    fScreen = screen;
    // Before the first show the frame is not known, and the position is the window's own.
    move(cornerPlacement(frameGeometry().size(), screen->availableGeometry()).topLeft());
}

void UpdateAlert::showEvent(QShowEvent* event) {
    // Read by the window manager when the window is mapped, which follows this event.
    winId();
    stayAbove(isPrimaryWindow(fAbove) ? fAbove.data() : windowInFront());
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void UpdateAlert::hideEvent(QHideEvent* event) {
    // Minimised along with the window it stays above, it still follows the next streaming window.
    if (!event->spontaneous()) {
        qApp->removeEventFilter(this);
    }
    QDialog::hideEvent(event);
}

// A streaming window that opens after the offer (a session reconnected at start, or one the user launched while the
// main window it stood above goes to the task bar) would cover it: it moves above that one, without taking the
// keyboard. Once the new window is mapped, so that the window manager knows what it depends on.
bool UpdateAlert::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (qobject_cast<QMainWindow*>(widget) != nullptr && widget->isWindow()) {
            QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(widget)] {
                if (isHidden() || !isPrimaryWindow(window) || window == fAbove) {
                    return;
                }
                follow(window);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The window system reads which window this one stands above when it is mapped: it is mapped again, where it stood,
// without the keyboard. Minimised along with the window it stood above, it comes back.
void UpdateAlert::follow(QWidget* window) {
    const QPoint position = pos();
    hide();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    fAbove = window;
    move(position);
    show();
}

UpdateAlert::~UpdateAlert() {
    choose(UpdateChoice::later);
}

QString UpdateAlert::releaseNotesText() const {
    return fReleaseNotes->toPlainText();
}

void UpdateAlert::loadReleaseNotes(const HttpsFetcher& fetcher) {
    if (!fItem.releaseNotesURL || !HttpsFetcher::isHttpsUrl(*fItem.releaseNotesURL)) {
        showReleaseNotes(tr("No release notes are available for this version."));
        return;
    }
    fReleaseNotes->setPlainText(tr("Loading release notes…"));
    QPointer<UpdateAlert> alert(this);
    skyloom::WaitingThreadPool::shared().start([alert, fetcher, url = *fItem.releaseNotesURL] {
        QString text;
        try {
            text = QString::fromUtf8(fetcher.get(url));
        } catch (const UpdateError&) {
            text = tr("The release notes could not be loaded.");
        }
        skyloom::performOnMainThread([alert, text] {
            if (alert) {
                alert->showReleaseNotes(text);
            }
        });
    });
}

void UpdateAlert::showReleaseNotes(const QString& text) {
    fReleaseNotes->setPlainText(text);
    emit releaseNotesSettled();
}

void UpdateAlert::reject() {
    choose(UpdateChoice::later);
    QDialog::reject();
}

void UpdateAlert::openReleasePage() {
    const QUrl page(QString::fromStdString(*fItem.infoURL), QUrl::StrictMode);
    if (fOpenPage(page)) {
        return;
    }
    // With no browser set up the button would do nothing visible: the address is given to copy instead.
    skyloom::AddressNotice::show(tr("No browser opened"),
                                 tr("No web browser could be opened on this computer. To open the page, copy this "
                                    "address into a browser:\n\n%1")
                                     .arg(page.toString(QUrl::FullyEncoded)));
}

void UpdateAlert::choose(UpdateChoice choice) {
    if (!fReply) {
        return;
    }
    auto reply = std::move(fReply);
    fReply = nullptr;
    if (choice == UpdateChoice::openReleasePage) {
        openReleasePage();
    }
    reply(choice);
    if (isVisible()) {
        hide();
    }
}

} // namespace softwareupdate
