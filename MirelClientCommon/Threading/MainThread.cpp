#include "Threading/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace skyloom {

namespace {

// Without an application object there is no event loop to hand the block to,
// so the caller's thread is the only one there is to run it on.
bool runsHere() {
    return QCoreApplication::instance() == nullptr || isMainThread();
}

} // namespace

bool isMainThread() {
    const auto* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void performOnMainThread(std::function<void()> block) {
    if (runsHere()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

bool mayBlockHere(const char* operation) {
    const bool onMain = isMainThread();
    Q_ASSERT_X(!onMain, operation, "a blocking call was made on the main thread");
    return !onMain;
}

void performOnMainThreadSync(std::function<void()> block) {
    if (runsHere()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::BlockingQueuedConnection);
}

} // namespace skyloom
