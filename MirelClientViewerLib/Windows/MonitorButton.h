#pragma once

#include "Windows/IMonitorButton.h"

#include <QPushButton>

#include <cstddef>
#include <string>

namespace skyloom {

// A toggle button standing for one screen: its number as title, the screen's
// name as tool tip; while selected a strong face, a frame and a check mark.
// Main thread only.
class MonitorButton : public QPushButton, public IMonitorButton {
public:
    // `screenIndex` is the screen's place in the list the picker built the buttons from.
    MonitorButton(std::uint32_t id, std::string name, std::size_t screenIndex, const QRect& frame,
                  QWidget* parent = nullptr);

    std::uint32_t id() const override { return fId; }
    std::string name() const override { return fName; }
    bool isSelected() const override { return isChecked(); }
    double width() const override { return QPushButton::width(); }
    double height() const override { return QPushButton::height(); }
    std::size_t screenIndex() const { return fScreenIndex; }

    // The frame's width: 3 while selected, 0 otherwise.
    int borderWidth() const { return fBorderWidth; }
    void updateBorder();

private:
    std::uint32_t fId;
    std::string fName;
    std::size_t fScreenIndex;
    int fBorderWidth = 0;
};

} // namespace skyloom
