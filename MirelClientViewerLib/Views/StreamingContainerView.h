#pragma once

#include <QWidget>

class QScrollArea;

namespace skyloom {

// Holds the remote-display surface: a scroll area that centres its document
// while the document is smaller than the visible area and scrolls it when it
// is larger. The document is the outer view, which takes the remote display's
// size; the inner view inside it, at its top left, is the surface the protocol
// adapter draws into and takes input from. Until a size is given, both follow
// the visible area. Main thread only.
class StreamingContainerView : public QWidget {
    Q_OBJECT

public:
    explicit StreamingContainerView(QWidget* parent = nullptr);

    QScrollArea* scrollView() const { return fScrollView; }
    QWidget* outerView() const { return fOuterView; }
    QWidget* innerView() const { return fInnerView; }

    // The outer view takes the size and stops following the visible area; the
    // inner view takes it too when asked.
    void setDisplaySize(const QSize& size, bool resizeInnerView);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* fScrollView;
    QWidget* fOuterView;
    QWidget* fInnerView;
    bool fHasDisplaySize = false;
};

} // namespace skyloom
