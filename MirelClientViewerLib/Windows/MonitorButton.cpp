#include "Windows/MonitorButton.h"

namespace skyloom {

MonitorButton::MonitorButton(std::uint32_t id, std::string name, std::size_t screenIndex, const QRect& frame,
                             QWidget* parent)
    : QPushButton(parent), fId(id), fName(std::move(name)), fScreenIndex(screenIndex) {
    setGeometry(frame);
    setCheckable(true);
    setChecked(false);
    setText(QString::number(id));
    setToolTip(QString::fromStdString(fName));
    setAccessibleName(QString::fromStdString(fName));
    updateBorder();
}

void MonitorButton::updateBorder() {
    fBorderWidth = isChecked() ? 1 : 0;
    // A light blue face as the screen; red frame while selected.
    setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(102, 199, 255, 128); border: %1px solid red; "
                                 "font-size: 18px; } QPushButton:checked { background-color: rgba(102, 199, 255, "
                                 "200); }")
                      .arg(fBorderWidth));
}

} // namespace skyloom
