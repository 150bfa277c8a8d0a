#include "Windows/StockDialog.h"

#include "Threading/ApplicationLoopEnd.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QEvent>
#include <QThread>
#include <QWindow>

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

// How deep the object lies inside the dialog: the number of its parents up to the dialog, 0 for the dialog itself,
// none outside it.
std::optional<int> depthInside(const QObject& object, const QObject& dialog) {
    int depth = 0;
    for (const QObject* up = &object; up != nullptr; up = up->parent()) {
        if (up == &dialog) {
            return depth;
        }
        ++depth;
    }
    return std::nullopt;
}

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

} // namespace

StockDialog::StockDialog(QDialog* dialog, Answer answer)
    : QObject(QCoreApplication::instance()), fDialog(dialog), fAnswer(std::move(answer)) {
    fNextLook.setSingleShot(true);
    connect(&fNextLook, &QTimer::timeout, this, &StockDialog::settle);
    connect(dialog, &QDialog::finished, this, &StockDialog::onFinished);
    connect(dialog, &QObject::destroyed, this, &StockDialog::onDialogDestroyed);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &StockDialog::closeUnanswered);
    connect(&ApplicationLoopEnd::instance(), &ApplicationLoopEnd::reached, this, [this] {
        answerOnce(QDialog::Rejected);
        letGo();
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
    const bool standsOver = dialog->parentWidget() != nullptr ||
                            (dialog->windowHandle() != nullptr && dialog->windowHandle()->transientParent() != nullptr);
    dialog->setWindowModality(standsOver ? Qt::WindowModal : Qt::ApplicationModal);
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
    return static_cast<std::size_t>(std::count_if(
        kept.begin(), kept.end(), [](const StockDialog* dialog) { return dialog->fStage != Stage::left; }));
}

StockDialog* StockDialog::of(const QDialog* dialog) {
    if (dialog == nullptr) {
        return nullptr;
    }
    for (auto* kept : keptDialogs()) {
        if (kept->fStage != Stage::left && kept->fDialog == dialog) {
            return kept;
        }
    }
    return nullptr;
}

// The cast asks the object what it is now: while ~QWidget runs, it is no dialog any more.
QDialog* StockDialog::dialog() const {
    return qobject_cast<QDialog*>(fDialog.data());
}

bool StockDialog::eventFilter(QObject* watched, QEvent* event) {
    noteDelivery(watched);
    if (event->type() == QEvent::Show) {
        blockNoMoreThanTheDialog(watched);
        return false;
    }
    if (event->type() == QEvent::DeferredDelete && watches(watched)) {
        return keepsBack(static_cast<QWidget*>(watched));
    }
    return false;
}

// A delivery at a level below the one marked comes from a loop that runs below every loop above it: those have all
// returned.
void StockDialog::noteDelivery(const QObject* receiver) {
    const int level = loopLevel();
    if (fDeliveredAt && *fDeliveredAt > level) {
        fDeliveredAt.reset();
    }
    if (!fDeliveredAt && fDialog && depthInside(*receiver, *fDialog)) {
        fDeliveredAt = level;
    }
}

// The toolkit asks its questions and opens its Printer Properties application-modal: over a stock dialog, such a
// window would take the keyboard and the mouse from every window of the client, the session's among them, and leave
// the session deaf when the desktop minimises the dialog with it. Made window-modal as it shows, it blocks only the
// dialog it stands over and what that dialog blocks.
void StockDialog::blockNoMoreThanTheDialog(QObject* shown) const {
    auto* window = qobject_cast<QWidget*>(shown);
    if (!fDialog || window == nullptr || window == fDialog.data() || !window->isWindow() ||
        window->windowModality() != Qt::ApplicationModal || !depthInside(*window, *fDialog)) {
        return;
    }
    window->setWindowModality(Qt::WindowModal);
    // The widget is modal already, so it does not hand the change on to its native window, which shows next.
    if (auto* handle = window->windowHandle()) {
        handle->setModality(Qt::WindowModal);
    }
}

bool StockDialog::watches(const QObject* window) const {
    return std::find(fWatched.begin(), fWatched.end(), window) != fWatched.end();
}

bool StockDialog::loopRuns() const {
    return fDeliveredAt && loopLevel() > *fDeliveredAt;
}

// The window goes now, and the dialog with it, when no loop of the dialog runs; else it is kept until the dialog has
// gone.
bool StockDialog::keepsBack(QWidget* window) {
    closeUnanswered();
    if (!loopRuns()) {
        return false;
    }
    if (std::find(fKept.begin(), fKept.end(), window) == fKept.end()) {
        fKept.emplace_back(window);
    }
    return true;
}

void StockDialog::onFinished(int result) {
    if (fStage != Stage::open && fStage != Stage::closing) {
        return;
    }
    fResult = fStage == Stage::closing ? QDialog::Rejected : result;
    fStage = Stage::finished;
    if (!loopRuns()) {
        answerOnce(fResult);
    }
    fNextLook.start(0);
}

// Its window took it along while no loop of it ran; what it kept goes on the next turn, outside that window's end.
void StockDialog::onDialogDestroyed() {
    if (fStage == Stage::left) {
        return;
    }
    answerOnce(QDialog::Rejected);
    fNextLook.start(0);
}

void StockDialog::closeUnanswered() {
    if (fStage == Stage::left) {
        return;
    }
    if (fStage == Stage::open) {
        fStage = Stage::closing;
    }
    if (loopRuns()) {
        endLoopsInside();
        fNextLook.start(kLoopCheckIntervalMs);
        return;
    }
    if (auto* open = dialog(); fStage == Stage::closing && open != nullptr) {
        open->reject();
    }
}

// A drag first, then the toolkit's menus, each ending its loop with nothing chosen, then the deepest windows: each was
// opened from inside the one it lies in. Each window closes as its own close button would, so a question answers by
// its escape button ("No"); one that will not close is rejected, or hidden.
void StockDialog::endLoopsInside() const {
    if (!fDialog) {
        return;
    }
    if (!fDialog->findChildren<QDrag*>().isEmpty()) {
        QDrag::cancel();
    }
    std::vector<std::pair<int, QPointer<QWidget>>> inside;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == fDialog.data() || !window->isVisible()) {
            continue;
        }
        if (const auto depth = depthInside(*window, *fDialog)) {
            inside.emplace_back(window->windowType() == Qt::Popup ? std::numeric_limits<int>::max() : *depth, window);
        }
    }
    std::stable_sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, window] : inside) {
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
    if (fStage == Stage::answered || fStage == Stage::left) {
        return;
    }
    fStage = Stage::answered;
    if (fAnswer) {
        fAnswer(result);
    }
}

// Runs on a turn of the loop, never inside an event of the dialog's: deleting it here takes nothing from under the
// toolkit's code.
void StockDialog::settle() {
    if (fStage == Stage::left) {
        return;
    }
    if (fDialog && loopRuns()) {
        if (fStage == Stage::closing) {
            endLoopsInside();
        }
        fNextLook.start(kLoopCheckIntervalMs);
        return;
    }
    if (auto* open = dialog(); fStage == Stage::closing && open != nullptr) {
        open->reject();
    }
    if (fStage == Stage::finished) {
        answerOnce(fResult);
    }
    if (fStage == Stage::answered) {
        letGo();
    }
}

// Runs on a turn of the loop below every loop of the dialog's, or once the application's loop has returned: the
// deferred delete of a kept window was delivered inside such a loop, so it is deleted here at a level where the
// toolkit would have deleted it. The filter goes first: nothing reads the dialog while it is destroyed. The answer, and
// what it holds, goes with this object, after the dialog.
void StockDialog::letGo() {
    if (fStage == Stage::left) {
        return;
    }
    fStage = Stage::left;
    QCoreApplication::instance()->removeEventFilter(this);
    fNextLook.stop();
    fWatched.clear();
    delete fDialog.data();
    for (const auto& window : std::exchange(fKept, {})) {
        if (window) {
            release(window);
        }
    }
    deleteLater();
}

// Deleted at once, not through another deleteLater(): the toolkit posts one deferred delete an object at most, and the
// one its owner asked for was held back.
void StockDialog::release(QWidget* window) {
    for (auto* other : keptDialogs()) {
        if (other->watches(window) && other->keepsBack(window)) {
            return;
        }
    }
    delete window;
}

} // namespace skyloom
