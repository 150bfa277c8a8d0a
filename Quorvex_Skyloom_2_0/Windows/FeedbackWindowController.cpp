/*
 * Asks the user for two star ratings and an optional text, and sends them to the feedback service.
 * An event router feeds hovering, Return and the loss of focus into the controller, which repaints
 * the star rows and enables Submit once both ratings are set. Submitting builds the request on the
 * main thread, sends it on a pool thread and brings the result back to the main thread. A
 * submission counter, raised by each send and each close, tells whether that result still belongs
 * to the entries on screen.
 */
#include "Windows/FeedbackWindowController.h"

#include "Controls/WindowPlacement.h"
#include "Core/CurrentUserContext.h"
#include "Core/IMirelViewerOrchestrator.h"
#include "Errors/ApplicationError.h"
#include "Feedback/ISkyloomFeedbackService.h"
#include "Localization/LocalizedText.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Metrics/MetricNames.h"
#include "Metrics/Metrics.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Utilities/FailureDescription.h"
#include "Utilities/StringExtensions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace skyloom {

namespace {

constexpr int kStarSize = 45;
// Marks a widget as a star and carries its row and rating in one number; the event router ignores
// widgets without it.
constexpr const char* kTagProperty = "tag";
// The glyph itself is the star's state: isFilled compares the button's text with the filled one,
// so both glyphs must stay distinct.
const QString kEmptyStar = QStringLiteral("\u2606");
const QString kFilledStar = QStringLiteral("\u2605");

// Only an absent value is refused, with its name in the error; an empty string passes.
std::string requireValue(const std::optional<std::string>& value, const char* name) {
    if (!value) {
        throw ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured, name);
    }
    return *value;
}

// The description of any failure, for the log.
std::string describeFeedbackFailure(const std::exception_ptr& failure) {
    // Rethrowing is the way to get at the type of a stored exception. The pointer must not be null
    // here, which submissionFinished ensures by returning early on success.
    try {
        std::rethrow_exception(failure);
    } catch (const ApplicationError& error) {
        return error.errorDescription();
    } catch (...) {
        return describeFailure(std::current_exception());
    }
}

} // namespace

// Routes the window's events to the controller: losing the active state, the
// pointer entering and leaving a star, and Return in the free text.
class FeedbackWindowController::EventRouter : public QObject {
public:
    explicit EventRouter(FeedbackWindowController& controller) : fController(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fController.fWindow.get()) {
            // Switching to another window counts as cancelling: closeWindow also discards the
            // ratings and the text.
            if (event->type() == QEvent::WindowDeactivate) {
                fController.closeWindow();
            }
            return false;
        }
        if (watched == fController.fFeedbackText && event->type() == QEvent::KeyPress) {
            // Both Return keys send instead of starting a new line. The event is consumed even
            // while Submit is disabled, and modifiers are not looked at, so Shift+Return behaves
            // the same.
            const auto key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                fController.returnPressed();
                return true;
            }
            return false;
        }
        // A property that was never set comes back invalid, which tells other widgets apart from
        // stars.
        const auto tag = watched->property(kTagProperty);
        if (!tag.isValid()) {
            return false;
        }
        if (event->type() == QEvent::Enter) {
            fController.mouseEntered(tag.toInt());
        } else if (event->type() == QEvent::Leave) {
            fController.mouseExited(tag.toInt());
        }
        // The event goes on to the button, which still needs it for its own hover look.
        return false;
    }

private:
    FeedbackWindowController& fController;
};

FeedbackWindowController::FeedbackWindowController() : logger(LogManager::defaultLogger()) {}

FeedbackWindowController::~FeedbackWindowController() {
    // Stops the window's events from reaching the router during destruction; a late deactivation
    // could otherwise call closeWindow on a controller that is being taken apart.
    if (fWindow) {
        fWindow->removeEventFilter(fEventRouter.get());
    }
}

void FeedbackWindowController::configure(std::shared_ptr<IMirelViewerOrchestrator> viewerOrchestrator,
                                         std::shared_ptr<ISkyloomFeedbackService> feedbackService,
                                         std::shared_ptr<CurrentUserContext> currentUserContext) {
    fViewerOrchestrator = std::move(viewerOrchestrator);
    fSkyloomFeedbackService = std::move(feedbackService);
    fCurrentUserContext = std::move(currentUserContext);
}

QWidget* FeedbackWindowController::window() {
    // Building happens in two steps because windowDidLoad installs the router on widgets that
    // makeWindow has to create first.
    if (!fWindow) {
        makeWindow();
        windowDidLoad();
    }
    return fWindow.get();
}

void FeedbackWindowController::makeWindow() {
    // Without a frame there is no title bar, so the window draws its own border, title and close
    // button.
    fWindow = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    fWindow->setObjectName(QStringLiteral("feedbackWindow"));
    fWindow->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name confines the border to the window; a rule without a selector would
    // apply to its child widgets as well.
    fWindow->setStyleSheet(QStringLiteral("#feedbackWindow { border: 1px solid #c8ccd2; }"));
    fWindow->setFixedWidth(440);
    fEventRouter = std::make_unique<EventRouter>(*this);

    fLblFeedbackWindowTitle = new QLabel(fWindow.get());
    auto titleFont = fLblFeedbackWindowTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    fLblFeedbackWindowTitle->setFont(titleFont);
    fCloseButton = new QPushButton(QStringLiteral("\u2715"), fWindow.get());
    fCloseButton->setFlat(true);
    fCloseButton->setFixedSize(28, 28);
    QObject::connect(fCloseButton, &QPushButton::clicked, fWindow.get(), [this] { closeWindow(); });
    auto* header = new QHBoxLayout;
    header->addWidget(fLblFeedbackWindowTitle, 1);
    header->addWidget(fCloseButton, 0, Qt::AlignTop);

    const auto wrapped = [this] {
        auto* label = new QLabel(fWindow.get());
        label->setWordWrap(true);
        return label;
    };
    fLblExperienceQuestion = wrapped();
    fLblSessionLoadTimeQuestion = wrapped();
    fLblOtherFeedbackQuestion = wrapped();
    fLblOtherFeedbackDescription = wrapped();
    fLblOtherFeedbackDescription->setStyleSheet(QStringLiteral("color: #5f6670;"));
    // Both rows stay empty here; addStars fills them from windowDidLoad, when the router is ready
    // to be installed on each star.
    fStackViewOverallStars = new QHBoxLayout;
    fStackViewSessionLoadStars = new QHBoxLayout;
    fFeedbackText = new QPlainTextEdit(fWindow.get());
    fFeedbackText->setFixedHeight(90);
    fCancelButton = new QPushButton(fWindow.get());
    QObject::connect(fCancelButton, &QPushButton::clicked, fWindow.get(), [this] { closeWindow(); });
    fSubmitButton = new QPushButton(fWindow.get());
    QObject::connect(fSubmitButton, &QPushButton::clicked, fWindow.get(), [this] { onSubmitClicked(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(fCancelButton);
    buttons->addWidget(fSubmitButton);

    auto* layout = new QVBoxLayout(fWindow.get());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addLayout(header);
    layout->addWidget(fLblExperienceQuestion);
    layout->addLayout(fStackViewOverallStars);
    layout->addWidget(fLblSessionLoadTimeQuestion);
    layout->addLayout(fStackViewSessionLoadStars);
    layout->addWidget(fLblOtherFeedbackQuestion);
    layout->addWidget(fLblOtherFeedbackDescription);
    layout->addWidget(fFeedbackText);
    layout->addLayout(buttons);
}

void FeedbackWindowController::windowDidLoad() {
    fWindow->installEventFilter(fEventRouter.get());
    // No rating exists yet, so there is nothing to send; enableSubmitWhenRated lifts this later.
    fSubmitButton->setEnabled(false);
    fFeedbackText->installEventFilter(fEventRouter.get());
    addStars(fStackViewOverallStars, overallRatingStarsFirstTag);
    addStars(fStackViewSessionLoadStars, sessionLoadRatingStarsFirstTag);
    setLocalizedTexts();
    new BackgroundDragFilter(fWindow.get());
}

void FeedbackWindowController::setLocalizedTexts() {
    fLblFeedbackWindowTitle->setText(localized(TranslationLabels::ProvideFeedbackTitle));
    fLblExperienceQuestion->setText(localized(TranslationMessages::FeedbackOverallExperienceQuestion));
    fLblSessionLoadTimeQuestion->setText(localized(TranslationMessages::FeedbackSessionLoadQuestion));
    fLblOtherFeedbackQuestion->setText(localized(TranslationMessages::FeedbackOtherQuestion));
    fLblOtherFeedbackDescription->setText(localized(TranslationMessages::FeedbackOtherQuestionDescription));
    fFeedbackText->setPlaceholderText(localized(TranslationLabels::EnterFeedbackPlaceholder));
    fCancelButton->setText(localized(TranslationLabels::Cancel));
    fSubmitButton->setText(localized(TranslationLabels::SendFeedbackButtonText));
    // Copied from the title label, so it has to follow the line that sets that label.
    fWindow->setWindowTitle(fLblFeedbackWindowTitle->text());
}

void FeedbackWindowController::addStars(QHBoxLayout* stackView, int firstTag) {
    for (int i = 0; i < totalStarsPerStackView; ++i) {
        auto* button = new QToolButton(fWindow.get());
        button->setFixedSize(kStarSize, kStarSize);
        button->setAutoRaise(true);
        auto font = button->font();
        font.setPixelSize(30);
        button->setFont(font);
        button->setText(kEmptyStar);
        button->setAccessibleName(QStringLiteral("Empty star"));
        // The tag is the first tag of the row plus a rating that starts at 1: the third star, i =
        // 2, gets firstTag + 3, and tag % ratingBase gives 3 back. This works as long as firstTag
        // is a multiple of ratingBase and a row has fewer stars than ratingBase.
        button->setProperty(kTagProperty, firstTag + i + 1);
        QObject::connect(button, &QToolButton::clicked, fWindow.get(), [this, button] { starClicked(button); });
        button->installEventFilter(fEventRouter.get());
        stackView->addWidget(button);
    }
    // Added after the stars, so that the layout items from 0 up to the last star are buttons.
    // updateStars and star() look them up by position and would meet an item without a widget if
    // the stretch came first.
    stackView->addStretch(1);
}

QToolButton* FeedbackWindowController::star(int firstTag, int position) const {
    // Session load tags are the higher range, so one comparison is enough to pick the row.
    const auto* row = firstTag >= sessionLoadRatingStarsFirstTag ? fStackViewSessionLoadStars : fStackViewOverallStars;
    return qobject_cast<QToolButton*>(row->itemAt(position)->widget());
}

bool FeedbackWindowController::isFilled(const QToolButton* star) {
    return star->text() == kFilledStar;
}

void FeedbackWindowController::updateStars(QHBoxLayout* stackView, int rating) {
    for (int position = 0; position < totalStarsPerStackView; ++position) {
        auto* button = qobject_cast<QToolButton*>(stackView->itemAt(position)->widget());
        // Positions count from 0 and ratings from 1: a rating of 3 fills positions 0, 1 and 2, and
        // a rating of 0 empties the row.
        button->setText(position < rating ? kFilledStar : kEmptyStar);
        button->setAccessibleName(QString());
    }
}

QHBoxLayout* FeedbackWindowController::rowOf(int tag) const {
    return tag >= sessionLoadRatingStarsFirstTag ? fStackViewSessionLoadStars : fStackViewOverallStars;
}

void FeedbackWindowController::starClicked(QToolButton* sender) {
    const int tag = sender->property(kTagProperty).toInt();
    // Recovers the rating from the tag; the row is told by the comparison below. Clicking the same
    // star again keeps the rating, it does not clear it.
    const int rating = tag % ratingBase;
    if (tag >= sessionLoadRatingStarsFirstTag) {
        fSelectedRatingSessionLoadTime = rating;
    } else {
        fSelectedRatingOverall = rating;
    }
    updateStars(rowOf(tag), rating);
    enableSubmitWhenRated();
}

void FeedbackWindowController::enableSubmitWhenRated() {
    // Zero stands for "not rated". Both ratings are required, the text is not.
    fSubmitButton->setEnabled(fSelectedRatingOverall >= 1 && fSelectedRatingSessionLoadTime >= 1);
}

void FeedbackWindowController::mouseEntered(int tag) {
    // Hovering only previews: the row is painted up to this star, while the selected rating stays
    // as it was.
    const int rating = tag % ratingBase;
    (tag >= sessionLoadRatingStarsFirstTag ? fHoveredRatingSessionLoadTime : fHoveredRatingOverall) = rating;
    updateStars(rowOf(tag), rating);
}

void FeedbackWindowController::mouseExited(int tag) {
    const bool sessionLoad = tag >= sessionLoadRatingStarsFirstTag;
    (sessionLoad ? fHoveredRatingSessionLoadTime : fHoveredRatingOverall) = 0;
    // Repaints the chosen rating. With 2 selected, hovering over the fourth star fills four, and
    // leaving it goes back to two.
    updateStars(rowOf(tag), sessionLoad ? fSelectedRatingSessionLoadTime : fSelectedRatingOverall);
}

void FeedbackWindowController::returnPressed() {
    // Follows the state of the button, so Return cannot send without both ratings, nor a second
    // time while a request is running.
    if (fSubmitButton->isEnabled()) {
        onSubmitClicked();
    }
}

void FeedbackWindowController::show() {
    auto* shown = window();
    if (fViewerOrchestrator) {
        // Above the streaming window, which is an ordinary top-level window.
        shown->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // The window is centred by its size, so the size has to be settled first.
    shown->adjustSize();
    centerOnScreen(shown);
    // Changing a window flag hides a window that is visible, so show() has to come after the flag
    // is set.
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void FeedbackWindowController::closeWindow() {
    if (!fWindow) {
        return;
    }
    // The window object is kept and shown again later, so everything the user entered is reset
    // here; the next show() then starts empty.
    updateStars(fStackViewOverallStars, 0);
    updateStars(fStackViewSessionLoadStars, 0);
    fFeedbackText->clear();
    fSubmitButton->setEnabled(false);
    fSelectedRatingOverall = 0;
    fSelectedRatingSessionLoadTime = 0;
    fHoveredRatingOverall = 0;
    fHoveredRatingSessionLoadTime = 0;
    // Makes the result of a request still under way outdated, so it can neither close nor
    // re-enable a window opened again in the meantime.
    ++fSubmission;
    fWindow->close();
}

SendFeedbackRequest FeedbackWindowController::createSendFeedbackRequest(
    const std::shared_ptr<CurrentUserContext>& currentUserContext) const {
    if (!currentUserContext) {
        throw ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured,
                                           "currentUserContext");
    }
    const auto state = currentUserContext->snapshot();
    // The first absent value ends the request with an error that names it, before anything is
    // sent.
    auto stackName = requireValue(state.stackName, "stackName");
    auto accountId = requireValue(state.nimbaraAccountId, "nimbaraAccountId");
    auto region = requireValue(state.region, "region");
    auto userName = requireValue(state.userName, "userName");
    // An unknown image builder state counts as false.
    FeedbackUserMetaDataModel metaData(std::move(stackName), std::move(region), state.isImageBuilder.value_or(false),
                                       std::move(accountId), std::move(userName), "SIGNED_URL", std::nullopt, false);
    // The request has one rating field, used for the overall rating. The session load rating
    // travels in the text: a 4 replaces "{0}" in the prefix, and the user's own words follow.
    auto description =
        replacingOccurrences(feedbackDescriptionMacClientPrefix, "{0}", std::to_string(fSelectedRatingSessionLoadTime));
    description += fFeedbackText->toPlainText().toStdString();
    return SendFeedbackRequest(std::move(description), fSelectedRatingOverall, std::move(metaData));
}

void FeedbackWindowController::onSubmitClicked() {
    // Disabled before anything else, so that a second click cannot start another request;
    // submissionFinished enables it again when the entries are still current.
    fSubmitButton->setEnabled(false);
    try {
        auto request = createSendFeedbackRequest(fCurrentUserContext);
        // createSendFeedbackRequest has already thrown if the context is null, so this line must
        // stay after it.
        const auto state = fCurrentUserContext->snapshot();
        auto apiEndpoint = requireValue(state.apiEndpoint, "apiEndpoint");
        if (!state.csrfToken) {
            throw ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured, "csrfToken");
        }
        if (!fSkyloomFeedbackService) {
            throw ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured,
                                               "skyloomFeedbackService");
        }
        // The controller owns the window, so a guard that has become null means that the
        // controller is gone or going and must not be touched.
        QPointer<QWidget> guard = fWindow.get();
        // If this is number 5 and the user closes the window, the counter moves to 6; the late
        // result then no longer matches and leaves the entries alone.
        const auto submission = ++fSubmission;
        // The job carries its own copies of what it sends, and the shared pointer keeps the
        // service alive. It reads nothing from the controller on the pool thread.
        WaitingThreadPool::shared().start([this, guard, submission, service = fSkyloomFeedbackService,
                                              request = std::move(request), apiEndpoint = std::move(apiEndpoint),
                                              csrfToken = *state.csrfToken, cookies = state.cookies] {
            std::exception_ptr failure;
            try {
                service->sendFeedback(request, apiEndpoint, csrfToken, cookies);
            } catch (...) {
                // The exception is stored because it must not leave the pool thread's function; it
                // is examined later on the main thread.
                failure = std::current_exception();
            }
            // The guard and the counter are checked only here, on the main thread, where the
            // window is closed and the counter is raised.
            performOnMainThread([this, guard, submission, failure] {
                if (guard) {
                    submissionFinished(failure, submission == fSubmission);
                }
            });
        });
    } catch (...) {
        // Reached when a value is missing or the job cannot be started; it ends in the same place
        // as a failed request.
        submissionFinished(std::current_exception());
    }
}

// Every failure, whatever its type, is logged and counted; the window keeps
// the ratings and the text so the user can send again. The window may have
// closed (and forgotten the ratings) while the request ran, and been shown
// again with new entries: the answer then leaves the window alone.
void FeedbackWindowController::submissionFinished(std::exception_ptr failure, bool current) {
    // Comes before the outcome is looked at. After a failure the kept ratings enable Submit again;
    // after a success closeWindow clears them and disables it.
    if (current) {
        runOnMainThread([this] { enableSubmitWhenRated(); });
    }
    if (!failure) {
        // A success is counted even if the window has been closed since, as the feedback did
        // arrive.
        Metrics::emitSuccess(MetricNames::userFeedbackSubmitSuccess, {});
        if (current) {
            runOnMainThread([this] { closeWindow(); });
        }
        return;
    }
    LOG_ERROR(logger, "sendFeedbackAsync failed: {}", describeFeedbackFailure(failure));
    Metrics::emitError(MetricNames::userFeedbackSubmitSuccess, {});
}

} // namespace skyloom
