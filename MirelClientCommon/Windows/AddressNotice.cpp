#include "Windows/AddressNotice.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace skyloom {

namespace {

QPointer<QMessageBox>& notice() {
    static QPointer<QMessageBox> shown;
    return shown;
}

// The window the user was in when the notice opened.
QPointer<QWidget>& openedFrom() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void AddressNotice::show(const QString& title, const QString& text) {
    auto& shown = notice();
    if (!shown) {
        shown = new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The keyboard goes back to the window the notice was opened from: the window manager would hand it to
        // another one (a pop-up panel, as a tool window, is never its choice), and Escape would no longer close it.
        QObject::connect(shown, &QDialog::finished, [] {
            if (auto* window = openedFrom().data(); window != nullptr && window->isVisible()) {
                window->activateWindow();
            }
        });
    }
    if (auto* active = QApplication::activeWindow(); active != nullptr && active != shown) {
        openedFrom() = active;
    }
    shown->setWindowTitle(title);
    shown->setText(text);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

QMessageBox* AddressNotice::current() {
    auto& shown = notice();
    return shown && shown->isVisible() ? shown.data() : nullptr;
}

} // namespace skyloom
