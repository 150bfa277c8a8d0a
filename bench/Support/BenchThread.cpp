#include "Support/BenchThread.h"

#include <QMetaObject>

namespace skyloom::bench {

BenchThread::BenchThread() : fContext(std::make_unique<QObject>()) {
    fContext->moveToThread(&fThread);
    fThread.start();
}

// The context goes with the thread's last deferred deletions.
BenchThread::~BenchThread() {
    fContext.release()->deleteLater();
    fThread.quit();
    fThread.wait();
}

void BenchThread::run(const std::function<void()>& task) {
    QMetaObject::invokeMethod(fContext.get(), task, Qt::BlockingQueuedConnection);
}

} // namespace skyloom::bench
