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
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace softwareupdate {

namespace {
constexpr int kWidth = 520;
constexpr int kHeight = 380;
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
    // A window the application opens after this one (a session that reconnects at start) would cover it. Kept above
    // by the window manager, set once: moving it above each new window would show it again and take the keyboard
    // from the window the user just opened. It never takes the keyboard by itself, and no button answers a Return
    // typed for another window.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

// The application's window the user looks at: the active one, else a visible one.
QWidget* UpdateAlert::windowInFront() const {
    const auto isApplicationWindow = [this](const QWidget* widget) {
        return widget != nullptr && widget != this && widget->isWindow() && widget->windowType() == Qt::Window &&
               widget->isVisible() && widget->windowHandle() != nullptr;
    };
    if (auto* active = QApplication::activeWindow(); isApplicationWindow(active)) {
        return active;
    }
    const auto windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(), isApplicationWindow);
    return found == windows.end() ? nullptr : *found;
}

void UpdateAlert::showEvent(QShowEvent* event) {
    // Read by the window manager when the window is mapped, which follows this event: the window opens over the one
    // the user looks at.
    if (auto* front = windowInFront(); front != nullptr && windowHandle() != nullptr) {
        windowHandle()->setTransientParent(front->windowHandle());
    }
    QDialog::showEvent(event);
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
