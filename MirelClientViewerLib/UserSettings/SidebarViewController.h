#pragma once

#include "Interfaces/SidebarButtonConfiguration.h"

#include <QSplitter>

#include <memory>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace skyloom {

// The settings window's content: a column of page buttons on the left and the
// selected page on the right. Pages are found by their tag, so two pages with
// alike titles cannot be mixed up. The buttons follow the desktop's light or
// dark palette: they are rebuilt, keeping the selected page, whenever the
// palette changes. Private to the settings window. Main thread only.
class SidebarViewController : public QSplitter {
public:
    SidebarViewController();

    // Takes the page list and builds the panes; once.
    void load(std::vector<std::shared_ptr<SidebarButtonConfiguration>> configurations);
    // The first entry with that tag; null without one.
    std::shared_ptr<SidebarButtonConfiguration> configuration(SidebarButtonTag tag) const;
    // Shows or hides the language page's button. A hidden page cannot stay
    // selected: the first visible page is shown instead.
    void refreshRegionalSettings(bool isHidden);
    // Selects the button with that tag and shows its page; the keyboard, when it is on the list, goes with it.
    void selectButton(int tag);

    int selectedButtonTag() const { return fSelectedButtonTag; }
    // The page shown; null before one is.
    const std::shared_ptr<IConfigurableViewerController>& currentContentViewController() const {
        return fCurrentContentViewController;
    }
    std::vector<QPushButton*> buttons() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildButtons();
    void removeButtons();
    void applyButtonStyle(QPushButton* button, bool selected) const;
    void keepFocusOnSelectedButton();
    void showPage(const std::shared_ptr<IConfigurableViewerController>& page);
    bool isDarkAppearance() const;
    // The sidebar stands apart from the page beside it.
    QColor sidebarColor() const;
    void refreshAppearance();

    QWidget* fSidebarPane = nullptr;
    QVBoxLayout* fStackView = nullptr;
    QWidget* fPageContainer = nullptr;
    std::vector<std::shared_ptr<SidebarButtonConfiguration>> fConfigurations;
    std::shared_ptr<IConfigurableViewerController> fCurrentContentViewController;
    int fSelectedButtonTag = 0;
    bool fRefreshingAppearance = false;
};

} // namespace skyloom
