#include "Session/ZentraCocoaWorkerThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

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

} // namespace zentra
