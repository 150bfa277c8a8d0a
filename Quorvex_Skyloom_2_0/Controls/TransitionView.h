#pragma once

#include "Constants/K.h"
#include "Utilities/ISkyloomTimerFactory.h"

#include "Logging/LogManager.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace skyloom {

// The loading overlay that a page lays over itself while it waits: a box with
// a title, a progress bar and a percentage that advances once a second over
// two minutes, or over the span the page expects its wait to take; when that
// span runs out, the bar turns into a busy indicator and the title into the
// warning text, if one was given. A wait that may last minutes can offer a
// Cancel button under the bar.
//
// The overlay keeps its view over the page; hiding it hides the box, and a
// view without its box lets the mouse through to the page. Hiding it or
// starting it again ends a running count and starts the next one from 0.
// Main thread only.
class TransitionView : public QWidget {
    Q_OBJECT

public:
    explicit TransitionView(std::shared_ptr<ISkyloomTimerFactory> timerFactory, QWidget* parent = nullptr);
    ~TransitionView() override;

    // Length of the timed progress, in seconds.
    static constexpr double totalTime = K::loadingProgressTotalSeconds;

    // The view itself is not hidden.
    bool isViewVisible() const { return !isHidden(); }
    // Whether the box is shown (the overlay's own state).
    bool isOverlayShown() const;

    void hideOverlay();
    void startProgress(bool showProgressPercentage, const std::string& progressTimeoutWarningText);
    // The running progress counts over this many seconds instead, and onTick runs after each second's step, so that
    // a page can word what is left in step with the percentage. Both last until the overlay is hidden or started
    // again.
    void followProgress(double spanSeconds, std::function<void()> onTick);
    void setTitle(const std::string& title);
    // Shows a button with the title under the bar; a click, or Escape in the
    // window, runs onCancel.
    // Hiding the overlay or starting it again takes the button away.
    void showCancelButton(const std::string& title, std::function<void()> onCancel);
    void hideCancelButton();
    void showProgress(bool show);
    void setProgressValue(double value);
    // The full-screen look (images instead of the box); pages use false.
    void showLoadingImages(bool show);
    void configureProgressIndicator(bool indeterminate);
    void onProgressTimeout();
    // One tick of the timed progress.
    void incrementProgress();

    double elapsedTime() const { return fElapsedTime; }
    double progressSpan() const { return fSpan; }
    bool hasTimer() const { return static_cast<bool>(timer); }
    const std::string& progressWarningText() const { return fProgressWarningText; }

    QProgressBar* progressIndicator() const { return fProgressIndicator; }
    QLabel* txtProgressTitle() const { return fTxtProgressTitle; }
    QLabel* progressPercentage() const { return fProgressPercentage; }
    QFrame* overlayBox() const { return fOverlayBox; }
    QPushButton* cancelButton() const { return fCancelButton; }
    // A bar that shows no value but a busy animation.
    bool isIndeterminate() const { return fIndeterminate; }
    bool isAnimating() const { return fAnimating; }

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startAnimation();
    void stopAnimation();
    void applyIndicatorRange();
    void stopTimer();
    // While the box is shown the view holds the mouse and the keyboard, so neither reaches the page beneath.
    void updateMouseTransparency();
    void placeOverlayBox();

    LoggerPtr logger;
    std::shared_ptr<ISkyloomTimerFactory> fTimerFactory;
    QProgressBar* fProgressIndicator;
    QLabel* fTxtProgressTitle;
    QLabel* fLoadingBlueImage;
    QLabel* fLoadingBackgroundImage;
    QFrame* fOverlayBox;
    QLabel* fProgressPercentage;
    QLabel* fSkyloomLogo;
    QPushButton* fCancelButton;
    std::function<void()> fOnCancel;
    double fElapsedTime = 0;
    double fSpan = totalTime;
    std::function<void()> fOnTick;
    std::shared_ptr<ISkyloomTimer> timer;
    std::string fProgressWarningText;
    bool fIndeterminate = false;
    bool fAnimating = false;
};

} // namespace skyloom
