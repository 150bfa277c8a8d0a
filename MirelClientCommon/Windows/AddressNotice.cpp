#include "Windows/AddressNotice.h"

#include <QMessageBox>
#include <QPointer>

namespace skyloom {

namespace {

QPointer<QMessageBox>& notice() {
    static QPointer<QMessageBox> shown;
    return shown;
}

} // namespace

void AddressNotice::show(const QString& title, const QString& text) {
    auto& shown = notice();
    if (!shown) {
        shown = new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
