#pragma once

#include <QWidget>

class QScrollArea;

namespace skyloom {

// Holds the remote-display surface: a scroll area that centres its document
// while the document is smaller than the visible area and scrolls it when it
// is larger, its scroll bars beside the visible area. The document is the outer
// view, which takes the remote display's size; the inner view, the surface the
// protocol adapter draws into and takes input from, always covers the whole
// outer view, so that every part of the remote display that the user can scroll
// to is drawn there and hears the pointer. Until a size is given, both follow
// the visible area. Main thread only.
class StreamingContainerView : public QWidget {
    Q_OBJECT

public:
    explicit StreamingContainerView(QWidget* parent = nullptr);

    QScrollArea* scrollView() const { return fScrollView; }
    QWidget* outerView() const { return fOuterView; }
    QWidget* innerView() const { return fInnerView; }

    // The outer view, and with it the inner view, takes the size and stops
    // following the visible area.
    void setDisplaySize(const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sizeDocument(const QSize& size);

    QScrollArea* fScrollView;
    QWidget* fOuterView;
    QWidget* fInnerView;
    bool fHasDisplaySize = false;
};

} // namespace skyloom
