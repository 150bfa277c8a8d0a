/*
 * Stands in for a streaming window by keeping its state in public fields, which a test sets and
 * the code under test reads back through the interface. Calls in the other direction leave traces:
 * some append a line to the journal, resize requests go into a list of their own, and several do
 * nothing. Asking for a new view size or toolbar visibility does not change what the matching
 * getters return. Order matters for closing, because prepareForClose changes the answer of
 * shouldStopStreamingOnClose.
 */
#pragma once

#include "Interfaces/IStreamingWindowController.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

// A streaming window without a real window: it keeps the heads it is given,
// answers what the test set, and writes what was asked of it to a journal
// shared by a test's windows ("close Main", "refreshToolbar Left", ...). With
// a view it owns an offscreen widget that the adapter can map a head onto.
// Main thread only.
class FakeStreamingWindow : public IStreamingWindowController {
public:
    using Journal = std::shared_ptr<std::vector<std::string>>;

    // The screen must not be null, since the body and several getters dereference it; a null
    // journal just turns recording off. With a view, a QApplication has to exist first, as Qt
    // cannot create a QWidget without one.
    FakeStreamingWindow(std::string id, bool isMain, std::shared_ptr<ScreenEntity> screen, Journal journal,
                        bool withView = false)
        : id(std::move(id)), main(isMain), screen(std::move(screen)), journal(std::move(journal)),
          view(withView ? std::make_unique<QWidget>() : nullptr) {
        // The parameter of the same name has already been moved from, so this-> is needed to reach
        // the member. A 1920 by 1080 screen frame makes both sizes 1920 by 1080, while the widget
        // below stays at 640 by 360.
        contentSize = {this->screen->screenFrame.width, this->screen->screenFrame.height};
        viewSize = contentSize;
        if (view) {
            view->resize(640, 360);
            view->show();
        }
    }

    // ProtocolStreamingWindow
    QWidget* getStreamingView() override { return view.get(); }
    std::string getScreenName() override { return screen->screenName; }
    QPointF getScreenOrigin() override { return {screen->screenFrame.x, screen->screenFrame.y}; }
    std::shared_ptr<DisplayHead> getRequestedDisplayHead() override { return requestedHead; }
    void setRequestedDisplayHead(std::shared_ptr<DisplayHead> head) override { requestedHead = std::move(head); }
    std::shared_ptr<DisplayHead> getReceivedDisplayHead() override { return receivedHead; }
    void setReceivedDisplayHead(std::shared_ptr<DisplayHead> head) override { receivedHead = std::move(head); }

    // WindowController
    bool isVisible() const override { return visible; }
    bool isMiniaturized() const override { return false; }
    bool isFullscreen() const override { return fullscreen; }
    double scaleFactor() const override { return scale; }
    ScreenRotation rotation() const override { return ScreenRotation::Degree0; }
    // Returns a new copy per call, so compare contents and not pointers. A copy taken before
    // enterFullscreen keeps describing the earlier screen.
    std::shared_ptr<const ScreenEntity> currentScreen() const override {
        return std::make_shared<ScreenEntity>(*screen);
    }
    ViewerRect displayFrame() const override { return screen->screenFrame; }
    void show() override {}
    // The journal entry is written before the callback runs, so "close Main" precedes whatever
    // onClose causes to be recorded. The visible flag is left as it was.
    void close() override {
        record("close");
        if (onClose) {
            onClose();
        }
    }
    void center() override {}
    void bringToFront() override {}
    QWidget* window() const override { return nullptr; }

    // IStreamingWindowController
    const std::string& controllerId() const override { return id; }
    bool isMainWindow() const override { return main; }
    // True until prepareForClose has been called, and nothing here sets it back.
    bool shouldStopStreamingOnClose() const override { return !preparedForClose; }
    void configure(std::optional<QPointF>, bool, std::weak_ptr<IViewerManager>,
                   std::shared_ptr<IStreamingViewController>, const ViewerSize&) override {}
    ViewerSize getContentSize() const override { return contentSize; }
    int getWindowLevel() const override { return 0; }
    ViewerSize getStreamingViewSize() const override { return viewSize; }
    // The request is stored even when acceptsViewSize makes the answer false, and viewSize keeps
    // its old value either way.
    bool updateStreamingViewSize(bool isAdaptive, const ViewerSize& size) override {
        resizes.push_back({isAdaptive, size});
        return acceptsViewSize;
    }
    void updateTransitionView(bool, const std::string&, bool) override {}
    void updateTransitionText(const std::string&, bool) override {}
    void notifyResolutionChange(const ViewerSize&) override {}
    double getScreenHeightInset() const override { return inset; }
    // Replacing the screen also moves the name, origin, display frame and window frame to the
    // target; contentSize and viewSize keep their values.
    void enterFullscreen(const ScreenEntity& target) override {
        screen = std::make_shared<ScreenEntity>(target);
        fullscreen = true;
        record("enterFullscreen");
    }
    // The window stays on the screen it entered, and no journal line is written.
    void exitFullscreen() override { fullscreen = false; }
    void refreshToolbar() override { record("refreshToolbar"); }
    bool setToolbarVisibility(bool) override {
        record("setToolbarVisibility");
        return acceptsToolbarVisibility;
    }
    void setAllToolBarItemsEnabled(bool) override { record("setAllToolBarItemsEnabled"); }
    bool isToolbarVisible() const override { return toolbarVisible; }
    // The text lands between the call name and the id: "on" for window Main gives
    // "setToolbarRelativeMouseMode on Main".
    void setToolbarRelativeMouseMode(bool, const std::string& text) override {
        record("setToolbarRelativeMouseMode " + text);
    }
    void centerWindow(QWidget*) override { record("centerWindow"); }
    void prepareForClose() override {
        preparedForClose = true;
        record("prepareForClose");
    }
    ViewerRect getWindowFrame() const override { return screen->screenFrame; }

    struct Resize {
        bool isAdaptive;
        ViewerSize size;
    };

    std::string id;
    bool main;
    std::shared_ptr<ScreenEntity> screen;
    Journal journal;
    // Owned here; getStreamingView lends out the raw pointer, which is null when no view was asked
    // for.
    std::unique_ptr<QWidget> view;
    bool visible = true;
    bool fullscreen = false;
    double scale = 1.0;
    double inset = 0;
    ViewerSize contentSize;
    ViewerSize viewSize;
    bool toolbarVisible = true;
    bool acceptsToolbarVisibility = true;
    bool acceptsViewSize = true;
    bool preparedForClose = false;
    std::shared_ptr<DisplayHead> requestedHead;
    std::shared_ptr<DisplayHead> receivedHead;
    std::vector<Resize> resizes;
    // Runs inside close(), as a real window's close handling would.
    std::function<void()> onClose;

private:
    // Can be const because it changes the shared vector and not the pointer to it.
    void record(const std::string& what) const {
        if (journal) {
            journal->push_back(what + " " + id);
        }
    }
};

} // namespace skyloom::test
