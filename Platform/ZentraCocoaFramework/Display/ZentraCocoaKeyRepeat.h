#pragma once

namespace zentra {

// How the window system repeats a key held down. The X server repeats it as a release and a press each time, which the
// toolkit can tell from the user's own only when both have already arrived; asked, it repeats the key as presses alone
// and sends one release when the key comes up. A Wayland compositor leaves the repeat to the toolkit, which flags it.
//
// Threads: the main thread, which owns the toolkit's connection to the window system.
class ZentraCocoaKeyRepeat {
public:
    ZentraCocoaKeyRepeat() = delete;

    // While on, the X server repeats a key held down as presses alone, in every window of the application; without an
    // X server, nothing changes.
    static void setPressesOnly(bool on);
};

} // namespace zentra
