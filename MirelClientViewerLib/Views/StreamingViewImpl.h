#pragma once

#include "Logging/LogManager.h"
#include "ViewerModels/ViewerSize.h"

#include <QWidget>

#include <string>

namespace skyloom {

class StreamingContainerView;
class StreamingTransitionView;

// The content of a streaming window: the container with the remote-display
// surface and, stacked above it over the whole area, the transition view that
// covers it while there is nothing to show. Starts with the surface shown and
// the transition view hidden. Main thread only.
class StreamingViewImpl : public QWidget {
    Q_OBJECT

public:
    explicit StreamingViewImpl(QWidget* parent = nullptr);

    StreamingContainerView* streamingContainerView() const { return fContainer; }
    StreamingTransitionView* streamingTransitionView() const { return fTransition; }

    // The surface the remote display is drawn into.
    QWidget* getStreamingView() const;
    bool isTransitionViewHidden() const;
    // The outer view takes the size, and the surface, which covers the outer
    // view, with it: adaptive or not, the surface is wherever the user can
    // scroll (a fixed resolution larger than the view is scrolled over, every
    // part of it shown and heard). Always true.
    bool updateStreamingViewSize(bool isAdaptive, const ViewerSize& size);
    // Shows the surface and hides the transition view (true), or the reverse,
    // starting the progress animation while the transition view shows.
    void updateContainerVisibility(bool isVisible);
    // Shows (true) or hides the transition view, opaque, with the text.
    void updateTransitionView(bool isVisible, const std::string& text, bool showProgress);
    // The progress indicator shows only when asked for while the transition view shows.
    void updateTransitionText(const std::string& text, bool showProgress);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const LoggerPtr logger = LogManager::defaultLogger();
    StreamingContainerView* fContainer;
    StreamingTransitionView* fTransition;
};

} // namespace skyloom
