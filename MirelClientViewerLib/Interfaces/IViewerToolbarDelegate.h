#pragma once

#include "Models/ViewerToolbarAction.h"

namespace skyloom {

// Carries out a clicked toolbar item or menu entry. Main thread.
class IViewerToolbarDelegate {
public:
    virtual ~IViewerToolbarDelegate() = default;

    virtual void handleToolbarAction(ViewerToolbarAction action) = 0;
};

} // namespace skyloom
