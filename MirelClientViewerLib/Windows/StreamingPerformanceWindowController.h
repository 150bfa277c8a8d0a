#pragma once

#include "Interfaces/IStreamingPerformanceWindowController.h"
#include "Logging/LogManager.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace skyloom {

// A small window above the streaming window with three live figures of the
// session: the transport in use, the frame rate and the network latency. While
// it is open a one-second timer reads them from the protocol adapter; any close
// of the window stops the timer. The adapter is held weakly: the window must
// not keep a finished session's adapter alive, and closes itself once the
// adapter is gone; the viewer hands it the adapter of a connection that takes
// the place of the one it shows (a reconnect, a later start). Made through
// std::make_shared. Main thread only, except closeStreamingPerformanceWindow().
class StreamingPerformanceWindowController : public QObject,
                                             public IStreamingPerformanceWindowController,
                                             public std::enable_shared_from_this<StreamingPerformanceWindowController> {
public:
    static constexpr int kRefreshIntervalMs = 1000;

    StreamingPerformanceWindowController();
    ~StreamingPerformanceWindowController() override;

    void configure(std::weak_ptr<IViewerManager> viewerManager,
                   std::shared_ptr<ProtocolAdapter> protocolAdapter) override;
    bool show() override;
    // Any thread: the window work moves to the main thread.
    void closeStreamingPerformanceWindow() override;

    // The window, made on first use (which also reads the figures once).
    QWidget* window();
    // The timer's action: reads the three figures, or closes the window when they cannot be read.
    void setupPerformanceMetrics();
    // The window is closing, however it was closed: the timer stops.
    void performanceWindowClosing();

    // The refresh timer; null while the window is closed.
    QTimer* timer() const { return fTimer; }
    QLabel* transportState() const { return fTransportState; }
    QLabel* frameRate() const { return fFrameRate; }
    QLabel* networkLatency() const { return fNetworkLatency; }
    QPushButton* btnClose() const { return fBtnClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A label in the user's language, through the viewer; the English default without one.
    QString translate(const std::string& key, const std::string& defaultText) const;
    void windowDidLoad();
    void stopTimer();

    LoggerPtr logger = LogManager::defaultLogger();
    std::weak_ptr<IViewerManager> viewerManager;
    std::weak_ptr<ProtocolAdapter> protocolAdapter;
    // A child of this controller; deleted when the window closes.
    QPointer<QTimer> fTimer;
    std::unique_ptr<QWidget> fWindow;
    QPointer<QLabel> fTransportState;
    QPointer<QLabel> fFrameRate;
    QPointer<QLabel> fNetworkLatency;
    QPointer<QPushButton> fBtnClose;
};

} // namespace skyloom
