#pragma once

#include <cstdint>
#include <string>

namespace skyloom {

// One local screen as the monitor picker shows it. Main thread only.
class IMonitorButton {
public:
    virtual ~IMonitorButton() = default;

    // 1 for the first screen of the picker, 2 for the next, ...
    virtual std::uint32_t id() const = 0;
    virtual std::string name() const = 0;
    virtual bool isSelected() const = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;
};

} // namespace skyloom
