#include "Session/ZentraCocoaWorkerThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace zentra {

namespace {

// The thread and an object living on it to post tasks to; guarded by the mutex.
std::mutex workerMutex;
QThread* worker = nullptr;
QObject* workerContext = nullptr;

void stopWorker() {
    std::lock_guard lock(workerMutex);
    if (worker) {
        worker->quit();
        worker->wait();
    }
}

QThread* runningWorker() {
    if (!worker) {
        worker = new QThread();
        worker->setObjectName(QStringLiteral("ZentraCocoaWorker"));
        workerContext = new QObject();
        workerContext->moveToThread(worker);
    }
    if (!worker->isRunning()) {
        worker->start();
        qAddPostRoutine(stopWorker);
    }
    return worker;
}

} // namespace

QThread* ZentraCocoaWorkerThread::instance() {
    std::lock_guard lock(workerMutex);
    return runningWorker();
}

void ZentraCocoaWorkerThread::post(std::function<void()> task) {
    std::lock_guard lock(workerMutex);
    runningWorker();
    QMetaObject::invokeMethod(workerContext, std::move(task), Qt::QueuedConnection);
}

void ZentraCocoaWorkerThread::postAfter(int delayMs, std::function<void()> task) {
    // The timer is started on the worker thread itself, which owns it and runs the task. The context was made before
    // this task was queued and stays for the life of the process, so it is read without the lock (which the thread's
    // shutdown holds while it waits for the thread).
    post([delayMs, task = std::move(task)]() mutable { QTimer::singleShot(delayMs, workerContext, std::move(task)); });
}

} // namespace zentra
