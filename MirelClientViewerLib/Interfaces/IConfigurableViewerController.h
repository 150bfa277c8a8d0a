#pragma once

class QWidget;

namespace skyloom {

// Marks a view controller as a page of the settings window (or the file
// browser's view controller). Main thread.
class IConfigurableViewerController {
public:
    virtual ~IConfigurableViewerController() = default;

    // The page's root view. Owned by the controller.
    virtual QWidget* view() const = 0;
};

} // namespace skyloom
