/*
 * Claims the lowest free place by trying one lock file per index, and keeps the winning descriptor
 * open until destruction.
 */
#include "App/NoticePlace.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace skyloom {

NoticePlace::NoticePlace(const QString& beside) {
    if (beside.isEmpty()) {
        return;
    }
    for (int index = 0; index < kPlaces; ++index) {
        const auto path = QFile::encodeName(beside + QStringLiteral(".notice-%1.lock").arg(index));
        const int lock = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) {
            return;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            fIndex = index;
            fLock = lock;
            return;
        }
        ::close(lock);
    }
    // Every place is held: share index 7, with fLock still -1 so that the destructor closes
    // nothing.
    fIndex = kPlaces - 1;
}

NoticePlace::~NoticePlace() {
    if (fLock >= 0) {
        ::close(fLock);
    }
}

} // namespace skyloom
