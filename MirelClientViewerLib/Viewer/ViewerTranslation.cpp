/*
 * Looks a text up through the viewer's delegate, whose answer is returned as it comes: even an
 * empty one does not bring the default back.
 */
#include "Viewer/ViewerTranslation.h"

#include "Interfaces/IViewerManager.h"

namespace skyloom {

std::string viewerTranslation(const std::shared_ptr<IViewerManager>& viewer, ViewerTranslateType type,
                              const std::string& key, const std::string& defaultText) {
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    return delegate ? delegate->onTranslationRequest(type, key, defaultText) : defaultText;
}

} // namespace skyloom
