#include "Display/ZentraCocoaKeyRepeat.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The protocol's header names a member as C++'s keyword.
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit

namespace zentra {

void ZentraCocoaKeyRepeat::setPressesOnly(bool on) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    auto* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
    }
    // The toolkit took the keyboard extension into use on its connection. The answer tells nothing needed: nobody
    // waits for it.
    const auto flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const auto cookie = xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, on ? flag : 0, 0, 0, 0);
    xcb_discard_reply(connection, cookie.sequence);
    xcb_flush(connection);
}

} // namespace zentra
