#include "UpdateAlert.h"

#include "UpdateError.h"

#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Windows/AddressNotice.h"
#include "Windows/SideWindow.h"
#include "Windows/TransientParent.h"
#include "Windows/WindowMinimizing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace softwareupdate {

namespace {
// Small enough to leave most of a 1280x720 screen to the streaming window; longer notes scroll.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
// Narrow enough to stand beside an 800 pixels wide window centred on a 1280x720 screen.
constexpr int kCompactWidth = 340;
constexpr int kCompactHeight = 300;
// The room left between the window and a control it stands beside, and the step of the search for its place.
constexpr int kControlMargin = 8;
constexpr int kPlacementStep = 8;

bool isControl(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return !label->text().isEmpty();
    }
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

// The windows of the application, as opposed to its menus, pop-ups and tooltips.
bool isApplicationWindow(const QWidget* widget) {
    const auto type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}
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
    fHeadline->setWordWrap(true);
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
    // Kept above the application's windows by the window manager, set once, the windows the user opens afterwards
    // (the settings, the client options, the file browser) included, so that they never hide it; it stands where it
    // hides none of their controls instead. It never takes the keyboard by itself, and no button answers a Return
    // typed for another window.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QRect UpdateAlert::corner(const QSize& frame, const QRect& area) {
    QRect corner(QPoint(0, 0), frame);
    corner.moveBottomRight(area.bottomRight() - QPoint(kScreenMargin, kScreenMargin));
    // A screen smaller than the window keeps its title bar and buttons reachable.
    corner.moveLeft(std::max(corner.left(), area.left()));
    corner.moveTop(std::max(corner.top(), area.top()));
    return corner;
}

// The places up and to the left of the corner, the nearest found; none when each meets a control.
std::optional<QRect> UpdateAlert::clearPlace(const QSize& frame, const QRect& area, const QList<QRect>& controls) {
    const QRect start = corner(frame, area);
    const auto clear = [&controls](const QRect& placed) {
        return std::none_of(controls.begin(), controls.end(),
                            [&placed](const QRect& control) { return placed.intersects(control); });
    };
    std::optional<QRect> best;
    int bestDistance = INT_MAX;
    const int left = std::min(start.left(), area.left() + kScreenMargin);
    const int top = std::min(start.top(), area.top() + kScreenMargin);
    for (int y = start.top(); y >= top && start.top() - y < bestDistance; y -= kPlacementStep) {
        for (int x = start.left(); x >= left; x -= kPlacementStep) {
            const int distance = start.left() - x + start.top() - y;
            if (distance >= bestDistance) {
                break;
            }
            if (const QRect placed(QPoint(x, y), frame); clear(placed)) {
                best = placed;
                bestDistance = distance;
                break;
            }
        }
    }
    return best;
}

QRect UpdateAlert::placement(const QList<QSize>& frames, const QRect& area, const QList<QRect>& controls) {
    for (const QSize& frame : frames) {
        if (auto placed = clearPlace(frame, area, controls)) {
            return *placed;
        }
    }
    return corner(frames.isEmpty() ? QSize() : frames.back(), area);
}

void UpdateAlert::placeOn(const QRect& area, const QList<QRect>& controls) {
    // Before the first show the window manager's frame is not known: that of the window it stands above is taken.
    QSize decoration = frameGeometry().size() - size();
    if (decoration.isNull() && fAbove != nullptr) {
        decoration = fAbove->frameGeometry().size() - fAbove->size();
    }
    const QSize compact = QSize(kCompactWidth, kCompactHeight).expandedTo(minimumSizeHint());
    const QRect placed =
        placement({QSize(kWidth, kHeight).expandedTo(compact) + decoration, compact + decoration}, area, controls);
    resize(placed.size() - decoration);
    move(placed.topLeft());
}

QList<QRect> UpdateAlert::controlsOf(const QWidget* window) {
    QList<QRect> controls;
    const auto add = [&controls](const QRect& rect) {
        controls.append(rect.adjusted(-kControlMargin, -kControlMargin, kControlMargin, kControlMargin));
    };
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isVisible() && child->isEnabled() && isControl(child)) {
            add(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()));
        }
    }
    // A menu bar is as wide as its window; only its menus are controls.
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        if (!bar->isVisible()) {
            continue;
        }
        for (QAction* action : bar->actions()) {
            if (const QRect item = bar->actionGeometry(action); action->isVisible() && !item.isEmpty()) {
                add(item.translated(bar->mapToGlobal(QPoint(0, 0))));
            }
        }
    }
    return controls;
}

QList<QRect> UpdateAlert::controlsUnder() const {
    QList<QRect> controls;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && isApplicationWindow(window) && window->isVisible() && !window->isMinimized()) {
            controls.append(controlsOf(window));
        }
    }
    return controls;
}

// A window opened or changed under the offer may have controls where it stands: it moves to where it hides none, or
// back to its corner. Where the user moved it and it hides nothing, it stays.
void UpdateAlert::keepControlsClear() {
    const QRect frame = frameGeometry();
    const auto controls = controlsUnder();
    const bool hidesNothing = std::none_of(controls.begin(), controls.end(),
                                           [&frame](const QRect& control) { return frame.intersects(control); });
    if (hidesNothing || fScreen == nullptr) {
        return;
    }
    placeOn(fScreen->availableGeometry(), controls);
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
// from them (the settings, the about or options window, the file browser), which a main window's offer should not
// cover.
bool UpdateAlert::isPrimaryWindow(const QWidget* widget) const {
    return qobject_cast<const QMainWindow*>(widget) != nullptr && widget->isWindow() && widget->isVisible() &&
           !widget->isMinimized() && widget->windowHandle() != nullptr &&
           widget->windowHandle()->transientParent() == nullptr && !skyloom::SideWindow::is(*widget);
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
        skyloom::TransientParent::set(*this, window);
    }
    // On the screen of the window it belongs to; where the user moved it on that screen, it stays.
    QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr || screen == fScreen) {
        return;
    }
    fScreen = screen;
    placeOn(screen->availableGeometry(), controlsUnder());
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
// main window it stood above goes to the task bar) takes it along as its dependent, without taking the keyboard, and
// any window that opens under it keeps its controls in view: on the next turn, once the new window has its place.
bool UpdateAlert::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isApplicationWindow(widget)) {
            QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(widget)] {
                if (isHidden() || window == nullptr) {
                    return;
                }
                if (isPrimaryWindow(window) && window != fAbove) {
                    follow(window);
                }
                keepControlsClear();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Minimised along with the window it stood above, it comes back over the new one, where it stood.
void UpdateAlert::follow(QWidget* window) {
    skyloom::WindowMinimizing::unminimize(*this);
    stayAbove(window);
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
