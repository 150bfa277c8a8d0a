#pragma once

#include <QString>

#include <cstdint>

struct xcb_connection_t;

namespace skyloom::test {

// The desktop's settings daemon on an X display, as far as a scale goes: it owns the display's settings selection of
// its first screen and publishes the dots per inch that the toolkits scale their windows by ("Xft/DPI"), and changes
// it as the daemon does when the user picks another scale in the desktop's settings. Programs read the selection as
// they start: the manager is there first.
class XSettingsManager {
public:
    XSettingsManager() = default;
    ~XSettingsManager();
    XSettingsManager(const XSettingsManager&) = delete;
    XSettingsManager& operator=(const XSettingsManager&) = delete;

    // Takes the selection on the display and publishes the dots per inch; false when the display was not reached or
    // another manager holds the selection.
    bool start(const QString& display, int dotsPerInch);
    // Publishes the dots per inch anew, as a changed setting.
    void setDotsPerInch(int dotsPerInch);

private:
    std::uint32_t atom(const char* name) const;

    xcb_connection_t* fConnection = nullptr;
    std::uint32_t fWindow = 0;
    std::uint32_t fSettings = 0;
    std::int32_t fSerial = 0;
};

} // namespace skyloom::test
