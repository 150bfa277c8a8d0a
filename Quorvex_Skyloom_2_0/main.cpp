#include "App/SkyloomApplication.h"
#include "Core/SkyloomCommandLine.h"
#include "Utilities/BundleVersion.h"

#include <QApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {
// The toolkit splits some of its painting over the shared thread pool and waits for the parts on the main thread,
// while the client's blocking calls run on that pool too and some wait for the main thread. On one core the pool
// would have a single thread: such a call would hold it, and the painting would wait for ever.
constexpr int kLeastSharedPoolThreads = 4;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(QThread::idealThreadCount(), kLeastSharedPoolThreads));
    QApplication::setApplicationName("skyloom");
    QApplication::setApplicationDisplayName("Skyloom");
    QApplication::setApplicationVersion(QString::fromStdString(skyloom::bundleVersion()));
    QGuiApplication::setDesktopFileName("skyloom");

    skyloom::SkyloomApplication application(skyloom::SkyloomCommandLine::processArguments(),
                                            std::make_unique<skyloom::SingleInstanceChannel>());
    switch (application.handOffToRunningClient()) {
    case skyloom::SingleInstanceChannel::Start::handedOver:
        return 0;
    case skyloom::SingleInstanceChannel::Start::notAnswering:
        application.tellRunningClientNotAnswering();
        return QApplication::exec();
    case skyloom::SingleInstanceChannel::Start::runsHere:
        break;
    }
    application.start(skyloom::AppDelegate::Environment::standard());
    const int status = QApplication::exec();
    application.terminate(status);
    return status;
}
