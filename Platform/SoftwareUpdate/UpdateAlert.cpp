#include "UpdateAlert.h"

#include "UpdateError.h"

#include "Threading/WaitingThreadPool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

namespace softwareupdate {

namespace {
constexpr int kWidth = 520;
constexpr int kHeight = 380;
} // namespace

UpdateAlert::UpdateAlert(AppcastItem item, const std::string& currentVersion, HttpsFetcher fetcher,
                         std::function<void(UpdateChoice)> reply, QWidget* parent)
    : QDialog(parent), fItem(std::move(item)), fReply(std::move(reply)) {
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
    fReleasePageButton->setDefault(hasReleasePage);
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alert, text] {
                if (alert) {
                    alert->showReleaseNotes(text);
                }
            },
            Qt::QueuedConnection);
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

void UpdateAlert::choose(UpdateChoice choice) {
    if (!fReply) {
        return;
    }
    auto reply = std::move(fReply);
    fReply = nullptr;
    if (choice == UpdateChoice::openReleasePage) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(*fItem.infoURL), QUrl::StrictMode));
    }
    reply(choice);
    if (isVisible()) {
        hide();
    }
}

} // namespace softwareupdate
