#pragma once

#include "Windows/IFeedbackWindowController.h"

#include "Logging/LogManager.h"
#include "Models/SendFeedbackRequest.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace skyloom {

// The feedback window: two rows of five stars (the overall experience and how
// quickly the session started), free text, and Send. Send is enabled once both
// rows are rated; a sent feedback closes and resets the window, a failed one
// leaves it as it was for another try. The window floats above the streaming
// window and closes (forgetting what was entered) as soon as it is no longer
// the active window. Main thread only; the request itself runs on a worker.
class FeedbackWindowController : public IFeedbackWindowController {
public:
    static constexpr int ratingBase = 100;
    static constexpr int overallRatingStarsFirstTag = 100;
    static constexpr int sessionLoadRatingStarsFirstTag = 200;
    static constexpr int totalStarsPerStackView = 5;
    static inline const std::string feedbackDescriptionMacClientPrefix =
        "MAC CLIENT FEEDBACK - Session Load Time Rating: {0}. Description: ";

    FeedbackWindowController();
    ~FeedbackWindowController() override;

    void configure(std::shared_ptr<IMirelViewerOrchestrator> viewerOrchestrator,
                   std::shared_ptr<ISkyloomFeedbackService> feedbackService,
                   std::shared_ptr<CurrentUserContext> currentUserContext) override;
    void show() override;
    void closeWindow() override;

    void starClicked(QToolButton* sender);
    void onSubmitClicked();
    // Throws ApplicationError (validation) naming the first missing value.
    SendFeedbackRequest createSendFeedbackRequest(const std::shared_ptr<CurrentUserContext>& currentUserContext) const;

    QWidget* window();
    int selectedRatingOverall() const { return fSelectedRatingOverall; }
    int selectedRatingSessionLoadTime() const { return fSelectedRatingSessionLoadTime; }
    QPushButton* submitButton() const { return fSubmitButton; }
    QPushButton* cancelButton() const { return fCancelButton; }
    QPushButton* closeButton() const { return fCloseButton; }
    QPlainTextEdit* feedbackText() const { return fFeedbackText; }
    // The star of a row at position 0 to 4.
    QToolButton* star(int firstTag, int position) const;
    static bool isFilled(const QToolButton* star);

private:
    class EventRouter;
    friend class EventRouter;

    void makeWindow();
    void windowDidLoad();
    void setLocalizedTexts();
    void addStars(QHBoxLayout* stackView, int firstTag);
    void updateStars(QHBoxLayout* stackView, int rating);
    QHBoxLayout* rowOf(int tag) const;
    void mouseEntered(int tag);
    void mouseExited(int tag);
    // The Return key in the free text: submits when allowed; never a line break.
    void returnPressed();
    // Send is allowed exactly when both rows are rated.
    void enableSubmitWhenRated();
    // A submission's end; one the window has forgotten since (closed, and perhaps shown again) is only counted.
    void submissionFinished(std::exception_ptr failure, bool current = true);

    LoggerPtr logger;
    std::shared_ptr<IMirelViewerOrchestrator> fViewerOrchestrator;
    std::shared_ptr<ISkyloomFeedbackService> fSkyloomFeedbackService;
    std::shared_ptr<CurrentUserContext> fCurrentUserContext;
    std::unique_ptr<QWidget> fWindow;
    std::unique_ptr<EventRouter> fEventRouter;
    QPointer<QLabel> fLblFeedbackWindowTitle;
    QPointer<QLabel> fLblExperienceQuestion;
    QPointer<QLabel> fLblSessionLoadTimeQuestion;
    QPointer<QLabel> fLblOtherFeedbackQuestion;
    QPointer<QLabel> fLblOtherFeedbackDescription;
    QHBoxLayout* fStackViewOverallStars = nullptr;
    QHBoxLayout* fStackViewSessionLoadStars = nullptr;
    QPointer<QPushButton> fCancelButton;
    QPointer<QPushButton> fSubmitButton;
    QPointer<QPlainTextEdit> fFeedbackText;
    QPointer<QPushButton> fCloseButton;
    int fSelectedRatingOverall = 0;
    int fSelectedRatingSessionLoadTime = 0;
    int fHoveredRatingOverall = 0;
    int fHoveredRatingSessionLoadTime = 0;
    // Counts the submissions and the closes: an answer to an older submission leaves the window as it is.
    std::uint64_t fSubmission = 0;
};

} // namespace skyloom
