#pragma once

#include "AppcastItem.h"
#include "HttpsFetcher.h"
#include "IUserDriver.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QScreen;
class QUrl;
class QPlainTextEdit;
class QPushButton;

namespace softwareupdate {

// The window that offers a found update: which version, its release notes as
// plain text (read over https in the background, so the window shows at
// once), and a button that opens the release page in the browser. Closing the
// window in any other way means "later". It stays above the application's
// windows, those the user opens afterwards included, and never takes the
// keyboard from them; it stands near the bottom right corner of a screen where
// it hides none of their controls (smaller, on a small screen, where only that
// leaves them in view), and follows a streaming window that opens later. Main
// thread only.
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

    // Where the window's frame goes on a screen's free area, and at which of its sizes (the one it prefers first): the
    // first size that has a place meeting none of the controls, as near the area's bottom right corner, clear of the
    // edges, as that size can stand; the last size, in that corner, when no size has such a place.
    static QRect placement(const QList<QSize>& frames, const QRect& area, const QList<QRect>& controls);
    // Places the window on a screen's free area, where it hides none of the controls (those of the application's
    // other windows), shrinking to its smaller size where only that one is clear of them.
    void placeOn(const QRect& area, const QList<QRect>& controls);
    // Where the controls of a window are on the desktop: the enabled buttons, fields, lists and texts a user reads or
    // acts on, with a margin around each.
    static QList<QRect> controlsOf(const QWidget* window);
    static constexpr int kScreenMargin = 16;

    // Tells the caller that release notes arrived or could not be read.
    Q_SIGNAL void releaseNotesSettled();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadReleaseNotes(const HttpsFetcher& fetcher);
    void showReleaseNotes(const QString& text);
    void choose(UpdateChoice choice);
    void openReleasePage();
    static std::optional<QRect> clearPlace(const QSize& frame, const QRect& area, const QList<QRect>& controls);
    static QRect corner(const QSize& frame, const QRect& area);
    static QWidget* primaryWindowOf(QWidget* widget);
    bool isPrimaryWindow(const QWidget* widget) const;
    QWidget* windowInFront() const;
    void stayAbove(QWidget* window);
    void follow(QWidget* window);
    // The controls of the application's other windows on the screen.
    QList<QRect> controlsUnder() const;
    void keepControlsClear();

    AppcastItem fItem;
    std::function<void(UpdateChoice)> fReply;
    std::function<bool(const QUrl&)> fOpenPage;
    QLabel* fHeadline = nullptr;
    QLabel* fVersion = nullptr;
    QPlainTextEdit* fReleaseNotes = nullptr;
    QPushButton* fReleasePageButton = nullptr;
    QPushButton* fLaterButton = nullptr;
    QPointer<QWidget> fAbove;
    QPointer<QScreen> fScreen;
};

} // namespace softwareupdate
