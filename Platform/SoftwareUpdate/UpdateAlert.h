#pragma once

#include "AppcastItem.h"
#include "HttpsFetcher.h"
#include "IUserDriver.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QUrl;
class QPlainTextEdit;
class QPushButton;

namespace softwareupdate {

// The window that offers a found update: which version, its release notes as
// plain text (read over https in the background, so the window shows at
// once), and a button that opens the release page in the browser. Closing the
// window in any other way means "later". While it is open it stays above the
// application's windows that open after it, without taking the keyboard from
// them. Main thread only.
class UpdateAlert : public QDialog {
    Q_OBJECT

public:
    UpdateAlert(AppcastItem item, const std::string& currentVersion, HttpsFetcher fetcher,
                std::function<void(UpdateChoice)> reply, QWidget* parent = nullptr);
    ~UpdateAlert() override;

    // Closing the window is "later".
    void reject() override;

    QString releaseNotesText() const;
    QPushButton* releasePageButton() const { return fReleasePageButton; }
    QPushButton* laterButton() const { return fLaterButton; }
    // The versions offered and installed; the offered one is the feed's text.
    QLabel* versionLabel() const { return fVersion; }

    // How the release page is handed to the browser; true when something took it. The desktop's default otherwise.
    void setPageOpener(std::function<bool(const QUrl&)> openPage) { fOpenPage = std::move(openPage); }

    // Tells the caller that release notes arrived or could not be read.
    Q_SIGNAL void releaseNotesSettled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadReleaseNotes(const HttpsFetcher& fetcher);
    void showReleaseNotes(const QString& text);
    void choose(UpdateChoice choice);
    void openReleasePage();
    QWidget* windowInFront() const;

    AppcastItem fItem;
    std::function<void(UpdateChoice)> fReply;
    std::function<bool(const QUrl&)> fOpenPage;
    QLabel* fHeadline = nullptr;
    QLabel* fVersion = nullptr;
    QPlainTextEdit* fReleaseNotes = nullptr;
    QPushButton* fReleasePageButton = nullptr;
    QPushButton* fLaterButton = nullptr;
};

} // namespace softwareupdate
