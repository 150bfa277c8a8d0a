#include "Utilities/ApplicationResources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerSkyloomResources() {
    Q_INIT_RESOURCE(Skyloom);
}

namespace skyloom {

void ApplicationResources::initialize() {
    static std::once_flag once;
    std::call_once(once, registerSkyloomResources);
}

} // namespace skyloom
