#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace skyloom {

class SpinningProgressIndicator;

// Covers the remote display while there is no picture to show (connecting,
// reconnecting, signing in): a status text with a progress indicator on a
// background. The streaming view owns it and shows either it or the display.
// Main thread only.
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

private:
    QFrame* fContentBox;
    QFrame* fTransitionStatusBox;
    SpinningProgressIndicator* fProgressIndicator;
    QLabel* fTxtTransitionStatus;
};

} // namespace skyloom
