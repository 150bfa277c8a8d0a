#pragma once

#include "Models/ViewerTranslateType.h"

#include <functional>
#include <memory>
#include <string>

namespace skyloom {

class IViewerManager;

// A text of the viewer's windows in the user's language: the viewer's
// delegate translates the key; without a viewer or a delegate the English
// default shows. Main thread.
std::string viewerTranslation(const std::shared_ptr<IViewerManager>& viewer, ViewerTranslateType type,
                              const std::string& key, const std::string& defaultText);

// How a view without a viewer of its own (a notification card, a time text)
// asks for a label by key and English default. An empty lookup keeps the default.
using ViewerLabelLookup = std::function<std::string(const std::string& key, const std::string& defaultText)>;

} // namespace skyloom
