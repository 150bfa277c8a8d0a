#pragma once

#include <QIcon>

#include <string>

namespace skyloom {

// The viewer library's compiled-in resources (Resources/MirelClientViewerLibResources.qrc).
// A static library's resources are registered on first use. Main thread.
class ViewerResources {
public:
    ViewerResources() = delete;

    // Registers the resources once per process; safe to call again.
    static void initialize();
    // The image of that name (an SVG under ":/viewer/icons"); a null icon for an unknown name.
    static QIcon image(const std::string& name);
};

} // namespace skyloom
