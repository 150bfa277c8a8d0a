#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QFrame;
class QLabel;
class QVBoxLayout;

namespace skyloom {

class SpinningProgressIndicator;

// Covers the remote display while there is no picture to show (connecting,
// reconnecting, signing in): a status text with a progress indicator on a
// background. The streaming view owns it and shows either it or the display.
//
// The status box stands in the middle of the view unless windows of the client
// over the streaming window would hide it there: the side windows open over
// the middle of the streaming window, and a user who opened one still has to
// read that the session is being reconnected. While this view is shown it
// follows those windows (shown, hidden, moved, resized) and puts the box in the
// largest part of the view beside them where it fits, in a compact form; where
// none does, it stays in the middle. On Wayland the client cannot know where
// its windows stand, so the box stays in the middle there. Main thread only.
class StreamingTransitionView : public QWidget {
    Q_OBJECT

public:
    explicit StreamingTransitionView(QWidget* parent = nullptr);

    // The background that fills the whole view.
    QFrame* contentBox() const { return fContentBox; }
    // The box holding the status text and the progress indicator.
    QFrame* transitionStatusBox() const { return fTransitionStatusBox; }
    SpinningProgressIndicator* progressIndicator() const { return fProgressIndicator; }
    QLabel* txtTransitionStatus() const { return fTxtTransitionStatus; }

    // Opaque: both boxes in the control background colour. Transparent: the
    // content box clear and the status box in that colour at alpha 0.05.
    void updateBackground(bool isTransparent);

    // The status text becomes the text; the progress indicator shows only when
    // progress is asked for and this view is not hidden.
    void updateTransitionText(const QString& text, bool showProgress);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where in this view the client's windows over its window stand, in this view's coordinates; empty where none do.
    QRect coveredPart() const;
    // Whether the window stands over this view's window: a side window, or one whose transient parents lead to it.
    bool standsOverThisWindow(const QWidget& other) const;
    // The box with its indicator beside the text and narrow margins, as it fits beside other windows; otherwise the
    // indicator above the text, with room around them.
    void useCompactForm(bool compact);
    // Puts the status box where no window of the client over this view hides it, as far as one fits.
    void placeStatusBox();

    QFrame* fContentBox;
    QFrame* fTransitionStatusBox;
    SpinningProgressIndicator* fProgressIndicator;
    QLabel* fTxtTransitionStatus;
    QVBoxLayout* fStatusLayout;
    QBoxLayout* fContentLayout;
    // Many windows change at once (a window shown is moved and resized too): the box is placed once they did.
    QTimer fPlaceTimer;
};

} // namespace skyloom
