#include "Views/ViewerResources.h"

#include <QFile>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerViewerResources() {
    Q_INIT_RESOURCE(MirelClientViewerLibResources);
}

namespace skyloom {

void ViewerResources::initialize() {
    static std::once_flag once;
    std::call_once(once, registerViewerResources);
}

QIcon ViewerResources::image(const std::string& name) {
    initialize();
    const QString path = QStringLiteral(":/viewer/icons/%1.svg").arg(QString::fromStdString(name));
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace skyloom
