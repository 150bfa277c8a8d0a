#pragma once

#include "Interfaces/IStreamingViewController.h"
#include "Logging/LogManager.h"
#include "Views/StreamingViewImpl.h"

#include <QObject>
#include <QPointer>

namespace skyloom {

// The view controller of one streaming window's content: makes the streaming
// view, forwards the window controller's requests to it, and keeps Esc from
// reaching a full-screen streaming window.
//
// Esc: an application-wide key filter swallows the Esc key only when the key
// is aimed at a widget of this controller's own window while that window is
// full screen; Esc in every other window, and in this one while windowed, goes
// on as usual. The filter is a child of the controller, so it goes away with
// it, and it holds the view only weakly.
//
// The view belongs to the controller until a window takes it as its content;
// it is deleted with whichever of the two goes first. Main thread only, except
// the transition operations, which hop to the main thread themselves.
class StreamingViewController : public QObject, public IStreamingViewController {
    Q_OBJECT

public:
    StreamingViewController();
    ~StreamingViewController() override;

    QWidget* getStreamingView() const override;
    bool isStreamingViewVisible() const override;
    ViewerSize getStreamingViewSize() const override;
    bool updateStreamingViewSize(bool isAdaptive, const ViewerSize& size) override;
    void updateTransitionView(bool isVisible, const std::string& text, bool showProgress) override;
    void updateTransitionText(const std::string& text, bool showProgress) override;
    QWidget* view() const override;

    StreamingViewImpl* streamingView() const { return fView.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const LoggerPtr logger = LogManager::defaultLogger();
    QPointer<StreamingViewImpl> fView;
};

} // namespace skyloom
