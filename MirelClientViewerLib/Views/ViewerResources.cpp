#include "Views/ViewerResources.h"

#include <QFile>
#include <QHash>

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

// Each image is read once: an icon made from an SVG file parses the file there and then, and the streaming window's
// toolbar makes its items anew at every change of its state. The icons are kept for the process's life (never
// destroyed, as no icon may outlive the application object).
QIcon ViewerResources::image(const std::string& name) {
    initialize();
    static auto* const images = new QHash<QString, QIcon>();
    const QString path = QStringLiteral(":/viewer/icons/%1.svg").arg(QString::fromStdString(name));
    const auto known = images->constFind(path);
    if (known != images->cend()) {
        return *known;
    }
    const auto image = QFile::exists(path) ? QIcon(path) : QIcon();
    images->insert(path, image);
    return image;
}

} // namespace skyloom
