#include "Windows/StockDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <limits>
#include <utility>

namespace skyloom {

namespace {

// The dialogs opened here and not let go yet.
QList<StockDialog*> keptDialogs() {
    auto* application = QCoreApplication::instance();
    return application ? application->findChildren<StockDialog*>(Qt::FindDirectChildrenOnly) : QList<StockDialog*>();
}

// How deep the window lies inside the dialog: the number of its parents up to the dialog, none outside it.
std::optional<int> depthInside(const QWidget& window, const QDialog& dialog) {
    int depth = 0;
    for (const QObject* up = window.parent(); up != nullptr; up = up->parent()) {
        ++depth;
        if (up == &dialog) {
            return depth;
        }
    }
    return std::nullopt;
}

} // namespace

StockDialog::StockDialog(QDialog* dialog, Answer answer)
    : QObject(QCoreApplication::instance()), fDialog(dialog), fAnswer(std::move(answer)),
      fLoopsAbove(QThread::currentThread()->loopLevel()) {
    fNextLook.setSingleShot(true);
    connect(&fNextLook, &QTimer::timeout, this, &StockDialog::settle);
    connect(dialog, &QDialog::finished, this, &StockDialog::onFinished);
    connect(dialog, &QObject::destroyed, this, &StockDialog::onDialogDestroyed);
    // Every loop has returned once the application's has ended.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (fLeft) {
            return;
        }
        answerOnce(QDialog::Rejected);
        delete fDialog.data();
        for (const auto& window : std::exchange(fKept, {})) {
            delete window.data();
        }
        leave();
    });
    for (QWidget* up = dialog->parentWidget(); up != nullptr; up = up->parentWidget()) {
        fWatched.emplace_back(up);
    }
    QCoreApplication::instance()->installEventFilter(this);
}

StockDialog::~StockDialog() {
    if (auto* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

void StockDialog::open(QDialog* dialog, Answer answer) {
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(dialog->parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    new StockDialog(dialog, std::move(answer));
    dialog->open();
}

void StockDialog::close(QDialog* dialog) {
    if (auto* kept = of(dialog)) {
        kept->closeUnanswered();
    }
}

std::size_t StockDialog::keptCount() {
    const auto kept = keptDialogs();
    return static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [](const StockDialog* dialog) { return !dialog->fLeft; }));
}

StockDialog* StockDialog::of(const QDialog* dialog) {
    if (dialog == nullptr) {
        return nullptr;
    }
    for (auto* kept : keptDialogs()) {
        if (!kept->fLeft && kept->fDialog == dialog) {
            return kept;
        }
    }
    return nullptr;
}

bool StockDialog::loopRuns() const {
    return QThread::currentThread()->loopLevel() > fLoopsAbove;
}

// Two events matter. A window inside the dialog that shows is the toolkit's, about to run its loop above the level it
// shows at, which may lie below the level the dialog opened at (opened from a menu's loop). A window the dialog stands
// over that its owner lets go goes now, the dialog with it, when no loop of the dialog runs; else it is kept until the
// dialog has gone.
bool StockDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        const auto* window = qobject_cast<QWidget*>(watched);
        if (fDialog && window != nullptr && window->isWindow() && depthInside(*window, *fDialog)) {
            fLoopsAbove = std::min(fLoopsAbove, QThread::currentThread()->loopLevel());
        }
        return false;
    }
    if (event->type() != QEvent::DeferredDelete ||
        std::find(fWatched.begin(), fWatched.end(), watched) == fWatched.end()) {
        return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    if (!loopRuns()) {
        closeUnanswered();
        return false;
    }
    if (std::find(fKept.begin(), fKept.end(), window) == fKept.end()) {
        fKept.emplace_back(window);
    }
    closeUnanswered();
    return true;
}

void StockDialog::onFinished(int result) {
    fFinished = true;
    const int given = fClosing ? QDialog::Rejected : result;
    if (loopRuns()) {
        fPendingResult = given;
    } else {
        answerOnce(given);
    }
    fNextLook.start(0);
}

// Its window took it along when no loop of it ran; whatever it had kept is let go on the next turn, outside that
// window's end.
void StockDialog::onDialogDestroyed() {
    if (fLeft) {
        return;
    }
    fFinished = true;
    answerOnce(QDialog::Rejected);
    fNextLook.start(0);
}

void StockDialog::closeUnanswered() {
    fClosing = true;
    if (loopRuns()) {
        closeWindowsOver();
        fNextLook.start(kLoopCheckIntervalMs);
        return;
    }
    if (fDialog && !fFinished) {
        fDialog->reject();
    }
}

// The toolkit's menus first, each closing its loop with nothing chosen, then the deepest windows: each was opened from
// inside the one it lies in. Each closes as its own close button would, so a question answers by its escape button
// ("No"); one that will not close is rejected, or hidden.
void StockDialog::closeWindowsOver() const {
    if (!fDialog) {
        return;
    }
    std::vector<std::pair<int, QPointer<QWidget>>> over;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == fDialog || !window->isVisible()) {
            continue;
        }
        if (const auto depth = depthInside(*window, *fDialog)) {
            over.emplace_back(window->windowType() == Qt::Popup ? std::numeric_limits<int>::max() : *depth, window);
        }
    }
    std::stable_sort(over.begin(), over.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, window] : over) {
        if (!window || !window->isVisible()) {
            continue;
        }
        window->close();
        if (!window || !window->isVisible()) {
            continue;
        }
        if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
            dialog->reject();
        } else {
            window->hide();
        }
    }
}

void StockDialog::answerOnce(int result) {
    fPendingResult.reset();
    if (std::exchange(fAnswered, true) || !fAnswer) {
        return;
    }
    fAnswer(result);
}

// Runs on a turn of the loop, never inside an event of the dialog's: deleting it here takes nothing from under the
// toolkit's code. A dialog that its window took along has nothing left to wait for.
void StockDialog::settle() {
    if (fDialog && loopRuns()) {
        if (fClosing) {
            closeWindowsOver();
        }
        fNextLook.start(kLoopCheckIntervalMs);
        return;
    }
    if (fClosing && fDialog && !fFinished) {
        fDialog->reject();
    }
    if (fPendingResult) {
        answerOnce(*fPendingResult);
    }
    if (fDialog && !fFinished) {
        return;
    }
    delete fDialog.data();
    for (const auto& window : std::exchange(fKept, {})) {
        if (window) {
            letGoOf(window);
        }
    }
    leave();
}

void StockDialog::letGoOf(QWidget* window) {
    for (auto* other : keptDialogs()) {
        if (other != this && !other->fLeft &&
            std::find(other->fWatched.begin(), other->fWatched.end(), window) != other->fWatched.end()) {
            other->fKept.emplace_back(window);
            other->closeUnanswered();
            other->fNextLook.start(0);
            return;
        }
    }
    delete window;
}

void StockDialog::leave() {
    fLeft = true;
    fWatched.clear();
    QCoreApplication::instance()->removeEventFilter(this);
    fNextLook.stop();
    deleteLater();
}

} // namespace skyloom
