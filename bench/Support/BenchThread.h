#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace skyloom::bench {

// A thread with a running event loop, for the objects a benchmark keeps off
// its own thread (a server, a client socket). Objects made by run() live there.
class BenchThread {
public:
    BenchThread();
    ~BenchThread();

    // Runs the task on the thread and returns when it has run.
    void run(const std::function<void()>& task);
    QObject* context() const { return fContext.get(); }

private:
    QThread fThread;
    std::unique_ptr<QObject> fContext;
};

} // namespace skyloom::bench
