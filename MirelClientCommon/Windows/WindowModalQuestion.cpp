/*
 * Asks its question in one reused message box and passes the answer through two holders: a field
 * while the box is open, then, once the box finishes, a shared slot that a queued call empties.
 * Whichever path empties a holder first has the answer, so it is run or handed back at most once.
 */
#include "Windows/WindowModalQuestion.h"

#include "Windows/TransientParent.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include <utility>

namespace skyloom {

WindowModalQuestion::WindowModalQuestion(int minimumTextWidth) : fBox(std::make_unique<QMessageBox>()) {
    fBox->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: %1px; }").arg(minimumTextWidth));
    QObject::connect(fBox.get(), &QDialog::finished, fBox.get(), [this] { onFinished(); });
}

WindowModalQuestion::~WindowModalQuestion() = default;

void WindowModalQuestion::open(QWidget* over, Answer answer) {
    attachTo(over);
    fAnswer = std::move(answer);
    fBox->open();
}

void WindowModalQuestion::attachTo(QWidget* over) {
    TransientParent::set(*fBox, over);
}

WindowModalQuestion::Answer WindowModalQuestion::withdraw() {
    // The answer is taken out before the box closes, because done() emits finished at once and
    // onFinished must then find nothing to queue.
    if (auto answer = std::exchange(fAnswer, nullptr)) {
        fBox->done(QDialog::Rejected);
        return answer;
    }
    const auto queued = fQueued.lock();
    return queued ? std::exchange(*queued, nullptr) : nullptr;
}

// The button is only compared, never used, when the answer runs: the box keeps it, and the box goes with the asker.
void WindowModalQuestion::onFinished() {
    auto answer = std::exchange(fAnswer, nullptr);
    if (!answer) {
        return;
    }
    auto queued = std::make_shared<Answer>(std::move(answer));
    // The queued call alone owns the slot, so this weak pointer expires once that call has run or
    // was discarded with the box.
    fQueued = queued;
    QMetaObject::invokeMethod(
        fBox.get(),
        [queued = std::move(queued), chosen = fBox->clickedButton()] {
            if (auto answer = std::exchange(*queued, nullptr)) {
                answer({chosen, false});
            }
        },
        Qt::QueuedConnection);
}

} // namespace skyloom
