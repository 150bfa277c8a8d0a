#pragma once

#include "Interfaces/IViewerManager.h"
#include "Logging/LogManager.h"
#include "Models/ViewerTranslateType.h"

#include <QPointer>

#include <memory>
#include <string>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace skyloom {

class SettingsPageView;

// What every settings page shares: the viewer it was made for (held weakly,
// the viewer owns the settings window), its root view made the first time it is
// asked for, a hook each time the view is about to be shown, and texts
// translated through the viewer's delegate. Main thread only.
class SettingsPageController {
public:
    explicit SettingsPageController(std::weak_ptr<IViewerManager> viewerManager);
    virtual ~SettingsPageController();
    SettingsPageController(const SettingsPageController&) = delete;
    SettingsPageController& operator=(const SettingsPageController&) = delete;

    // The root view; made, and filled by loadView(), on the first call.
    QWidget* pageView() const;

protected:
    // Fills the new root view. Runs once.
    virtual void loadView(QVBoxLayout* layout) = 0;
    // Each time the root view is about to be shown.
    virtual void viewWillAppear() {}

    std::shared_ptr<IViewerManager> viewerManager() const { return fViewerManager.lock(); }
    // True when the root view exists, sits in a window and that window is shown.
    bool isVisibleInWindow() const;
    // The delegate's translation of a label, or the English default without a delegate.
    std::string translate(const std::string& key, const std::string& defaultText,
                          ViewerTranslateType type = ViewerTranslateType::label) const;

    // Page-layout helpers, so that the pages look alike.
    QLabel* addTitle(QVBoxLayout* layout, const std::string& key, const std::string& defaultText) const;
    QLabel* addHeading(QVBoxLayout* layout, const std::string& key, const std::string& defaultText) const;
    QLabel* addDescription(QVBoxLayout* layout, const std::string& key, const std::string& defaultText) const;

    LoggerPtr logger;

private:
    std::weak_ptr<IViewerManager> fViewerManager;
    mutable QPointer<SettingsPageView> fView;
};

} // namespace skyloom
