#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

namespace zentra {

class ZentraCocoaKeyboard;
class ZentraCocoaOutbox;
class ZentraCocoaPointer;

// What the widgets a display draws into share with it: how frames are scaled, and where their input goes. Kept by
// the display and by each mapped widget's view, which may outlive the display.
struct ZentraCocoaViewContext {
    std::atomic<quint32> imageScaling{1}; // ZentraCocoaDisplay::ImageScaling
    std::shared_ptr<ZentraCocoaOutbox> outbox;
    std::shared_ptr<ZentraCocoaKeyboard> keyboard;
    std::shared_ptr<ZentraCocoaPointer> pointer;
};

} // namespace zentra
