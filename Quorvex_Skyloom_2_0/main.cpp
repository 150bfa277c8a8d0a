#include "App/SkyloomApplication.h"
#include "Core/SkyloomCommandLine.h"
#include "Utilities/BundleVersion.h"

#include <QApplication>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("skyloom");
    QApplication::setApplicationDisplayName("Skyloom");
    QApplication::setApplicationVersion(QString::fromStdString(skyloom::bundleVersion()));
    QGuiApplication::setDesktopFileName("skyloom");
    QApplication::setQuitOnLastWindowClosed(skyloom::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    skyloom::SkyloomApplication application(skyloom::SkyloomCommandLine::processArguments(),
                                            std::make_unique<skyloom::SingleInstanceChannel>());
    if (application.handOffToRunningClient()) {
        return 0;
    }
    application.start(skyloom::AppDelegate::Environment::standard());
    const int status = QApplication::exec();
    application.terminate();
    return status;
}
