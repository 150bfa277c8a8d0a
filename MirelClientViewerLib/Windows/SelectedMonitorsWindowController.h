#pragma once

#include "Interfaces/ISelectedMonitorsWindowController.h"
#include "Screens/ScreenProvider.h"
#include "Windows/MonitorButton.h"

#include "Logging/LogManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace skyloom {

// The monitor picker: one toggle button per local screen, side by side and
// scaled to the window; Apply hands the chosen screens to the viewer for full
// screen across them. The window closes when it stops being the active window.
// Main thread only.
class SelectedMonitorsWindowController : public QObject, public ISelectedMonitorsWindowController {
public:
    static constexpr int kScreensBoxWidth = 600;
    static constexpr int kScreensBoxHeight = 330;
    // The bottom edge of the lowest screen's button stands this far above the bottom of the box.
    static constexpr int kButtonsBottom = 110;

    explicit SelectedMonitorsWindowController(std::shared_ptr<const ScreenProvider> screenProvider = nullptr);
    ~SelectedMonitorsWindowController() override;

    void configure(std::weak_ptr<IViewerManager> viewerManager) override;
    bool showWindow() override;
    void closeWindow() override;

    // The window, made on first use.
    QWidget* window();
    // The window became active: rebuilds the buttons once after each close.
    void windowDidBecomeKey();
    void windowWillClose();
    void onApply();
    void showErrorMessage(const std::string& message);
    // The screens of the selected buttons, in button order.
    std::vector<std::shared_ptr<ScreenEntity>> getSelectedScreens() const;
    // Side by side or one above the other with a shared edge of positive length; exact, no tolerance.
    static bool areScreensAdjacent(const ScreenEntity& a, const ScreenEntity& b);

    const std::vector<MonitorButton*>& monitors() const { return fMonitors; }
    QFrame* screensBox() const { return fScreensBox; }
    QLabel* lblErrorMessage() const { return fLblErrorMessage; }
    QPushButton* btnApply() const { return fBtnApply; }
    QPushButton* btnClose() const { return fBtnClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    void addMonitors();
    void removeMonitors();
    void selectionChanged();
    void toggleFullscreen(const std::function<void()>& toggle);
    std::string translate(const std::string& key, const std::string& defaultText) const;

    LoggerPtr logger;
    std::shared_ptr<const ScreenProvider> fScreenProvider;
    std::weak_ptr<IViewerManager> fViewerManager;
    std::vector<MonitorButton*> fMonitors;
    // The screens the buttons were built from, in button order.
    std::vector<std::shared_ptr<ScreenEntity>> fScreens;
    bool shouldAddMonitors = true;
    std::unique_ptr<QWidget> fWindow;
    QPointer<QFrame> fScreensBox;
    QPointer<QLabel> fLblWindowTitle;
    QPointer<QLabel> fLblDescription;
    QPointer<QLabel> fLblErrorMessage;
    QPointer<QPushButton> fBtnApply;
    QPointer<QPushButton> fBtnClose;
};

} // namespace skyloom
