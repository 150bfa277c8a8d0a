#pragma once

#include "Viewer/LocalMicrophone.h"

namespace skyloom::test {

// Stands in for this computer's sound inputs for the scope's life, so a test does not depend on the machine's.
class ScopedLocalMicrophone {
public:
    explicit ScopedLocalMicrophone(bool present) {
        setLocalMicrophoneFinder([present] { return present; });
    }
    ~ScopedLocalMicrophone() { setLocalMicrophoneFinder({}); }
    ScopedLocalMicrophone(const ScopedLocalMicrophone&) = delete;
    ScopedLocalMicrophone& operator=(const ScopedLocalMicrophone&) = delete;
};

} // namespace skyloom::test
