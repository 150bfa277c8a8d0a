#include "Threading/WaitingThreadPool.h"

#include <QThreadPool>

namespace skyloom {

QThreadPool& WaitingThreadPool::shared() {
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(maximumThreads);
        created->setExpiryTimeout(idleThreadExpiryMs);
        return created;
    }();
    return *pool;
}

} // namespace skyloom
