#include "Windows/MonitorButton.h"

namespace skyloom {

MonitorButton::MonitorButton(std::uint32_t id, std::string name, std::size_t screenIndex, const QRect& frame,
                             QWidget* parent)
    : QPushButton(parent), fId(id), fName(std::move(name)), fScreenIndex(screenIndex) {
    setGeometry(frame);
    setCheckable(true);
    setChecked(false);
    setToolTip(QString::fromStdString(fName));
    setAccessibleName(QString::fromStdString(fName));
    updateBorder();
}

// A chosen screen must read as chosen at a glance: a strong blue face with a
// dark frame and a check mark, against a pale grey face without a frame.
void MonitorButton::updateBorder() {
    const bool chosen = isChecked();
    fBorderWidth = chosen ? 3 : 0;
    setText(chosen ? QStringLiteral("\u2713 %1").arg(fId) : QString::number(fId));
    setStyleSheet(chosen ? QStringLiteral("QPushButton { background-color: #1565c0; color: white; font-weight: bold; "
                                          "border: %1px solid #0b2f66; font-size: 18px; }")
                               .arg(fBorderWidth)
                         : QStringLiteral("QPushButton { background-color: #dfe4ea; color: #37474f; border: none; "
                                          "font-size: 18px; }"));
}

} // namespace skyloom
