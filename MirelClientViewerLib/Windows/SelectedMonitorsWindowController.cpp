/*
 * Lets the user choose local screens and asks the viewer to go full screen across them. The window
 * is built on first use and reused after that; its events arrive through the event filter. The
 * first activation after a close rebuilds one button per screen, each toggle re-evaluates Apply,
 * and a close arms the next rebuild. Buttons and stored screens form one snapshot linked by index,
 * so they are replaced together. configure() has to run before the window is first made, since its
 * fixed texts are translated just then.
 */
#include "Windows/SelectedMonitorsWindowController.h"

#include "Interfaces/IViewerManager.h"
#include "Screens/QtScreenProvider.h"
#include "Windows/TransientParent.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace skyloom {

// A null provider is replaced by a QtScreenProvider, so later calls through fScreenProvider need
// no null check.
SelectedMonitorsWindowController::SelectedMonitorsWindowController(std::shared_ptr<const ScreenProvider> screenProvider)
    : logger(LogManager::defaultLogger()),
      fScreenProvider(screenProvider ? std::move(screenProvider) : std::make_shared<QtScreenProvider>()) {}

SelectedMonitorsWindowController::~SelectedMonitorsWindowController() = default;

void SelectedMonitorsWindowController::configure(std::weak_ptr<IViewerManager> viewerManager) {
    fViewerManager = std::move(viewerManager);
}

QWidget* SelectedMonitorsWindowController::window() {
    if (!fWindow) {
        windowDidLoad();
    }
    return fWindow.get();
}

void SelectedMonitorsWindowController::windowDidLoad() {
    fWindow = std::make_unique<QWidget>(nullptr, Qt::Dialog);
    const auto text = [this](const std::string& key, const std::string& defaultText) {
        return QString::fromStdString(translate(key, defaultText));
    };
    fWindow->setWindowTitle(text("SelectMonitorsWindowTitle", "Select Monitors"));
    auto* layout = new QVBoxLayout(fWindow.get());
    layout->setContentsMargins(20, 16, 20, 16);
    fLblWindowTitle = new QLabel(text("SelectMonitorsTitle", "Full Screen on Selected Monitors"));
    QFont titleFont = fLblWindowTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    fLblWindowTitle->setFont(titleFont);
    fLblDescription = new QLabel(text("SelectMonitorsDescription",
                                      "Select two or more adjacent monitors on which the session goes full screen."));
    fLblDescription->setWordWrap(true);
    fScreensBox = new QFrame;
    fScreensBox->setFrameShape(QFrame::StyledPanel);
    fScreensBox->setFixedSize(kScreensBoxWidth, kScreensBoxHeight);
    fLblErrorMessage = new QLabel;
    fLblErrorMessage->setStyleSheet(QStringLiteral("color: #c62828;"));
    fBtnApply = new QPushButton(text("Apply", "Apply"));
    fBtnApply->setDefault(true);
    fBtnClose = new QPushButton(text("Close", "Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fLblErrorMessage, 1);
    buttons->addWidget(fBtnClose);
    buttons->addWidget(fBtnApply);
    layout->addWidget(fLblWindowTitle);
    layout->addWidget(fLblDescription);
    layout->addWidget(fScreensBox);
    layout->addLayout(buttons);
    connect(fBtnApply, &QPushButton::clicked, this, [this] { onApply(); });
    connect(fBtnClose, &QPushButton::clicked, this, [this] { closeWindow(); });
    fWindow->installEventFilter(this);

    fLblWindowTitle->setAccessibleName(fLblWindowTitle->text());
    fLblDescription->setAccessibleName(fLblDescription->text());
    fBtnApply->setAccessibleName(fBtnApply->text());
    fBtnClose->setAccessibleName(fBtnClose->text());
    showErrorMessage("");
}

std::string SelectedMonitorsWindowController::translate(const std::string& key, const std::string& defaultText) const {
    const auto viewer = fViewerManager.lock();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    return delegate ? delegate->onTranslationRequest(ViewerTranslateType::label, key, defaultText) : defaultText;
}

// Returns false when the viewer is gone, though the window may have been created by then. The
// monitor buttons are not built here but on the window's activation.
bool SelectedMonitorsWindowController::showWindow() {
    QWidget* picker = window();
    const auto viewer = fViewerManager.lock();
    if (!picker || !viewer) {
        return false;
    }
    if (QWidget* streamingWindow = viewer->getStreamingWindow()) {
        TransientParent::set(*picker, streamingWindow);
    }
    viewer->centerOnStreamingWindow(picker, false);
    return true;
}

void SelectedMonitorsWindowController::closeWindow() {
    if (fWindow) {
        fWindow->close();
    }
}

bool SelectedMonitorsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fWindow.get()) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            windowDidBecomeKey();
            break;
        // close() delivers the Close event through this same filter before it returns, so losing
        // activation also arms the rebuild for the next showing.
        case QEvent::WindowDeactivate:
            closeWindow();
            break;
        case QEvent::Close:
            windowWillClose();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SelectedMonitorsWindowController::windowDidBecomeKey() {
    // Further activations without a close in between leave the buttons, and with them the user's
    // choice, as they are.
    if (!shouldAddMonitors) {
        return;
    }
    addMonitors();
    // addMonitors() can return before selectionChanged() runs, so a message from the previous
    // showing is cleared here as well.
    showErrorMessage("");
    shouldAddMonitors = false;
}

void SelectedMonitorsWindowController::windowWillClose() {
    shouldAddMonitors = true;
}

void SelectedMonitorsWindowController::removeMonitors() {
    // Deleting a button also takes it out of its parent box, so Qt does not delete it twice. Both
    // lists are cleared together because a button's index fits only the screens it was built from.
    for (MonitorButton* button : fMonitors) {
        delete button;
    }
    fMonitors.clear();
    fScreens.clear();
}

void SelectedMonitorsWindowController::addMonitors() {
    window();
    removeMonitors();
    auto screens = fScreenProvider->makeScreenEntities();
    // Left to right; of two screens at the same x the upper one (larger y) first.
    std::stable_sort(screens.begin(), screens.end(), [](const auto& a, const auto& b) {
        const auto& fa = a->screenFrame;
        const auto& fb = b->screenFrame;
        return fa.x < fb.x || (fa.x == fb.x && fa.y > fb.y);
    });
    if (screens.empty()) {
        return;
    }
    const double count = double(screens.size());
    double totalWidth = 0;
    for (const auto& screen : screens) {
        totalWidth += screen->screenFrame.width;
    }
    // The screens' vertical extent (y grows upwards): the buttons keep the
    // screens' heights against one another, so a screen aligned at the top
    // with a taller one is drawn aligned at the top.
    double lowest = screens.front()->screenFrame.y;
    double highest = lowest;
    for (const auto& screen : screens) {
        lowest = std::min(lowest, screen->screenFrame.y);
        highest = std::max(highest, screen->screenFrame.y + screen->screenFrame.height);
    }
    const double boxWidth = fScreensBox->width();
    // The widths share the box less 10 px per button and another 20 px. Two 1920x1080 screens side
    // by side give (600 - 20 - 20) / 3840, about 0.146, so each button is roughly 280 px wide. A
    // total width of 0 takes 1.0 to avoid dividing by zero.
    double scale = totalWidth == 0 ? 1.0 : (boxWidth - 10 * count - 20) / totalWidth;
    // The highest screen must not reach out of the box's top.
    if (highest > lowest) {
        // The smaller scale wins for both directions, which keeps the proportions. Two such
        // screens stacked span 2160 in height, and 210 / 2160, about 0.097, replaces the 0.146
        // that the widths allow.
        scale = std::min(scale, (fScreensBox->height() - kButtonsBottom - 10) / (highest - lowest));
    }
    // Each screen costs 10 px of spacing: at 58 screens, 600 - 580 - 20 leaves 0 and the buttons
    // would have no size.
    if (scale <= 0) {
        LOG_ERROR(logger, "{} screens do not fit the monitor picker (scale {}); no monitor buttons shown.",
                  screens.size(), scale);
        return;
    }
    // Buttons are placed by a running x rather than the screens' own x, so stacked screens also
    // appear next to each other, at different heights.
    double x = 10.0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto& frame = screens[i]->screenFrame;
        const int width = int(scale * frame.width);
        const int height = int(scale * frame.height);
        // The lowest screen's bottom edge stands kButtonsBottom above the box's bottom.
        const int raised = int(scale * (frame.y - lowest));
        // Qt's y grows downwards but the screen frames' y upwards, hence the subtraction. For two
        // 1920x1080 screens side by side the height is 157 and raised is 0, so the top lies at 330
        // - 110 - 0 - 157 = 63.
        const QRect geometry(int(x), fScreensBox->height() - kButtonsBottom - raised - height, width, height);
        auto* button = new MonitorButton(std::uint32_t(i + 1), screens[i]->screenName, i, geometry, fScreensBox);
        // The button is the connection's context object, so the connection ends when
        // removeMonitors() deletes it.
        connect(button, &QPushButton::toggled, button, [this, button] {
            button->updateBorder();
            selectionChanged();
        });
        button->show();
        fMonitors.push_back(button);
        x += width + 10.0;
    }
    fScreens = std::move(screens);
    selectionChanged();
}

// Full screen needs two screens or more: Apply waits for them, and a single
// choice is told so at once rather than after Apply.
void SelectedMonitorsWindowController::selectionChanged() {
    const auto chosen = std::count_if(fMonitors.begin(), fMonitors.end(),
                                      [](const MonitorButton* button) { return button->isSelected(); });
    fBtnApply->setEnabled(chosen >= 2);
    // With no screen chosen Apply is disabled but no message appears, so an empty choice is not
    // presented as an error.
    showErrorMessage(chosen == 1 ? translate("SelectMonitorsTooFew", "You need to select more than one monitor") : "");
}

std::vector<std::shared_ptr<ScreenEntity>> SelectedMonitorsWindowController::getSelectedScreens() const {
    std::vector<std::shared_ptr<ScreenEntity>> selected;
    for (const MonitorButton* button : fMonitors) {
        if (button->isSelected() && button->screenIndex() < fScreens.size()) {
            selected.push_back(std::make_shared<ScreenEntity>(*fScreens[button->screenIndex()]));
        }
    }
    return selected;
}

bool SelectedMonitorsWindowController::areScreensAdjacent(const ScreenEntity& a, const ScreenEntity& b) {
    const auto& fa = a.screenFrame;
    const auto& fb = b.screenFrame;
    // Looks for touching vertical edges, then for overlap in y. With a at (0, 0) and b at (1920,
    // 500), both 1920x1080, 500 < 1080 makes them adjacent. With b at (1920, 1080) they meet only
    // at a corner: 1080 < 1080 fails and the result is false.
    if (fb.x == fa.x + fa.width || fa.x == fb.x + fb.width) {
        if (fb.y < fa.y) {
            return fa.y < fb.y + fb.height;
        }
        if (fa.y < fb.y) {
            return fb.y < fa.y + fa.height;
        }
        return true;
    }
    if (fb.y == fa.y + fa.height || fa.y == fb.y + fb.height) {
        if (fb.x < fa.x) {
            return fa.x < fb.x + fb.width;
        }
        if (fa.x < fb.x) {
            return fb.x < fa.x + fa.width;
        }
        return true;
    }
    return false;
}

void SelectedMonitorsWindowController::showErrorMessage(const std::string& message) {
    if (!fLblErrorMessage) {
        return;
    }
    fLblErrorMessage->setText(QString::fromStdString(message));
    fLblErrorMessage->setAccessibleName(fLblErrorMessage->text());
}

void SelectedMonitorsWindowController::onApply() {
    showErrorMessage("");
    const auto selected = getSelectedScreens();
    std::string names;
    for (const auto& screen : selected) {
        names += (names.empty() ? "" : ",") + screen->screenName;
    }
    LOG_DEBUG(logger, "User select apply for the selected monitors: {}", names);
    // The button is disabled below two screens, but onApply() is public and can be called without
    // it. The adjacency test below also relies on a first element being there.
    if (selected.size() < 2) {
        LOG_DEBUG(logger, "Selected monitors need to be more than one");
        showErrorMessage(translate("SelectMonitorsTooFew", "You need to select more than one monitor"));
        return;
    }
    const auto viewer = fViewerManager.lock();
    if (!viewer) {
        return;
    }
    // Choosing as many screens as there are locally skips the adjacency test. The count is asked
    // for now, while the selection comes from the snapshot taken when the buttons were built.
    if (int(selected.size()) == fScreenProvider->localScreenCount()) {
        toggleFullscreen([&] { viewer->toggleFullscreenAllMonitors(); });
        return;
    }
    // Each further screen must touch the first one chosen (not merely one of the others).
    const bool adjacent = std::all_of(selected.begin() + 1, selected.end(), [&](const auto& screen) {
        // The front is the leftmost choice. Of four 1920-wide screens in a row, the first three
        // are refused together: the first ends at 1920 and the third starts at 3840.
        return areScreensAdjacent(*selected.front(), *screen);
    });
    if (!adjacent) {
        LOG_DEBUG(logger, "Selected screens: {} were not adjacent", names);
        showErrorMessage(translate("SelectMonitorsNotAdjacent", "Selected Screens need to be adjacent"));
        return;
    }
    closeWindow();
    toggleFullscreen([&] { viewer->toggleFullscreenSelectedMonitors(selected); });
}

// A button's handler must not let the viewer's error escape into the event loop.
void SelectedMonitorsWindowController::toggleFullscreen(const std::function<void()>& toggle) {
    // The error is logged and goes no further, so to the caller a failed switch looks like a
    // finished one.
    try {
        toggle();
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Full screen on the selected monitors failed: {}", error.what());
    }
}

} // namespace skyloom
