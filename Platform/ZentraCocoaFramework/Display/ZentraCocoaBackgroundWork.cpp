#include "Display/ZentraCocoaBackgroundWork.h"

#include "ZentraCocoa.h"

#include <QString>

#include <cerrno>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zentra {

namespace {

thread_local bool tEntered = false;

#ifdef Q_OS_LINUX
// On Linux a niceness given for a thread id applies to that thread alone.
id_t thisThread() {
    return static_cast<id_t>(::syscall(SYS_gettid));
}
#endif

} // namespace

void ZentraCocoaBackgroundWork::enter() {
    if (std::exchange(tEntered, true)) {
        return;
    }
#ifdef Q_OS_LINUX
    // A thread already nicer than this (started by a lowered thread) keeps its own niceness.
    if (niceness() >= kNiceness) {
        return;
    }
    if (::setpriority(PRIO_PROCESS, thisThread(), kNiceness) != 0) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Debug,
                         QStringLiteral("A picture thread keeps its priority: the niceness could not be set"));
    }
#endif
}

bool ZentraCocoaBackgroundWork::isEntered() {
    return tEntered;
}

int ZentraCocoaBackgroundWork::niceness() {
#ifdef Q_OS_LINUX
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, thisThread());
    return errno == 0 ? value : 0;
#else
    return 0;
#endif
}

} // namespace zentra
