#include "Windows/WindowModalQuestion.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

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
    if (!over) {
        return;
    }
    fBox->winId();
    over->window()->winId();
    fBox->windowHandle()->setTransientParent(over->window()->windowHandle());
}

WindowModalQuestion::Answer WindowModalQuestion::withdraw() {
    auto answer = std::exchange(fAnswer, nullptr);
    if (answer) {
        fBox->done(QDialog::Rejected);
    }
    return answer;
}

// The button is only compared, never used, when the answer runs: the box keeps it, and the box goes with the asker.
void WindowModalQuestion::onFinished() {
    auto answer = std::exchange(fAnswer, nullptr);
    if (!answer) {
        return;
    }
    QMetaObject::invokeMethod(
        fBox.get(),
        [answer = std::move(answer), chosen = fBox->clickedButton()] {
            answer({chosen, false});
        },
        Qt::QueuedConnection);
}

} // namespace skyloom
