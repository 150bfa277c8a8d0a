#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace skyloom {

class SpinningProgressIndicator;

// A short notice over the top of a streaming window's picture, below its
// toolbar: what the session is doing for the user, or what it could not do.
// While the work is under way it turns a busy indicator and stays; otherwise
// it goes by itself after a few seconds. A new notice replaces the shown one.
// It follows its window's size and never takes the mouse or the keyboard from
// the remote display. Main thread only.
class StreamingNoticeView : public QFrame {
    Q_OBJECT

public:
    static constexpr int kShownMilliseconds = 6000;

    // The notice of the window, made the first time it is asked for.
    static StreamingNoticeView* of(QWidget& window);

    explicit StreamingNoticeView(QWidget& window);

    void showNotice(const QString& text, bool underWay);
    // Only the notice still showing the text goes: a later one stays.
    void hideNotice(const QString& text);

    QString text() const;
    bool isUnderWay() const;
    bool hidesByItself() const { return fHideTimer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget& fWindow;
    // The window's picture, or the window itself; a picture replaced later leaves the window.
    QPointer<QWidget> fPicture;
    QLabel* fText;
    SpinningProgressIndicator* fIndicator;
    QTimer fHideTimer;
};

} // namespace skyloom
