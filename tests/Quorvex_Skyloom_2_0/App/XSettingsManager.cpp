/*
 * Publishes a display's dots per inch as an XSETTINGS property on a tiny window that owns the
 * settings selection. start() connects, interns the names, creates the window, writes the
 * property, takes the selection and then announces the new owner. setDotsPerInch() rewrites the
 * whole property with a higher serial and relies on the connection, window and property atom that
 * start() stored, so it must follow start(). The destructor closes the connection, which also ends
 * the window and its hold on the selection.
 */
#include "Quorvex_Skyloom_2_0/App/XSettingsManager.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

namespace {

void append(std::vector<char>& bytes, const void* value, std::size_t size) {
    const auto* first = static_cast<const char*>(value);
    bytes.insert(bytes.end(), first, first + size);
}

// The settings as the selection's owner publishes them: byte order, the publication's serial, then each setting with
// its type, its name padded to four bytes, the serial of its last change and its value. The one setting here is an
// integer, the dots per inch in 1024ths.
std::vector<char> settingsWithDotsPerInch(std::int32_t serial, int dotsPerInch) {
    static constexpr char kName[] = "Xft/DPI";
    // The terminating zero is left out, so the length is 7.
    constexpr std::uint16_t kNameLength = sizeof(kName) - 1;
    constexpr std::uint8_t kInteger = 0;
    const std::uint32_t count = 1;
    // 96 dots per inch are published as 96 * 1024 = 98304.
    const std::int32_t value = dotsPerInch * 1024;
    std::vector<char> bytes;
    // Numbers are appended as they lie in memory, so this value matches them on a little-endian
    // machine.
    const std::uint32_t leastSignificantFirst = 0;
    append(bytes, &leastSignificantFirst, 4);
    append(bytes, &serial, 4);
    append(bytes, &count, 4);
    append(bytes, &kInteger, 1);
    bytes.push_back(0);
    append(bytes, &kNameLength, 2);
    append(bytes, kName, kNameLength);
    // The 7-byte name gets (4 - 3) % 4 = 1 zero byte. The outer modulo keeps a length that is
    // already a multiple of four from gaining four more.
    bytes.resize(bytes.size() + (4 - kNameLength % 4) % 4, 0);
    append(bytes, &serial, 4);
    append(bytes, &value, 4);
    return bytes;
}

} // namespace

XSettingsManager::~XSettingsManager() {
    // xcb_connect() returns an object even when it fails, and that object must be released too;
    // null means that start() was not called.
    if (fConnection != nullptr) {
        xcb_disconnect(fConnection);
    }
}

bool XSettingsManager::start(const QString& display, int dotsPerInch) {
    int screenNumber = 0;
    fConnection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(fConnection) != 0) {
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(fConnection)).data;
    const auto selection = atom(("_XSETTINGS_S" + std::to_string(screenNumber)).c_str());
    fSettings = atom("_XSETTINGS_SETTINGS");
    fWindow = xcb_generate_id(fConnection);
    xcb_create_window(fConnection, XCB_COPY_FROM_PARENT, fWindow, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Written before the selection is taken, so a client that finds the owner also finds its
    // settings.
    setDotsPerInch(dotsPerInch);
    xcb_set_selection_owner(fConnection, fWindow, selection, XCB_CURRENT_TIME);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(fConnection, xcb_get_selection_owner(fConnection, selection), nullptr),
        &std::free);
    // Taking a selection has no reply of its own, so the owner is asked for to see whether it took
    // effect.
    if (!owner || owner->owner != fWindow) {
        return false;
    }
    // Clients already running learn of the new manager from the root window.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = fWindow;
    xcb_send_event(fConnection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(fConnection);
    return true;
}

void XSettingsManager::setDotsPerInch(int dotsPerInch) {
    // Raised before use: the first publication has serial 1, and a repeated value still goes out
    // as a new change.
    const auto bytes = settingsWithDotsPerInch(++fSerial, dotsPerInch);
    // Format 8 makes the server treat the data as plain bytes and leave their order alone; the
    // length is therefore in bytes.
    xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, fSettings, fSettings, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data());
    xcb_flush(fConnection);
}

std::uint32_t XSettingsManager::atom(const char* name) const {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            fConnection, xcb_intern_atom(fConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    // Without a reply the result is the null atom instead of a failure.
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

} // namespace skyloom::test
