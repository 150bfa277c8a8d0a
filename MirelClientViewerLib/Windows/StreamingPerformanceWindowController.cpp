/*
 * Shows a session's transport, frame rate and latency and keeps them current. configure() stores
 * weak references, show() builds the window if needed and starts a new timer, and each tick reads
 * the adapter and writes into the value labels. A failed read asks the window to close. The close
 * button, the title bar and a failed read all lead to the window's Close event, where the event
 * filter stops the timer.
 */
#include "Windows/StreamingPerformanceWindowController.h"

#include "Interfaces/IViewerManager.h"
#include "Threading/MainThread.h"
#include "Viewer/ViewerTranslation.h"
#include "Windows/EscapeCloses.h"
#include "Windows/TransientParent.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <string>

namespace skyloom {

namespace {

// A secondary label is a description line: it wraps and takes its colour from the palette's
// placeholder role, so it follows a change of palette.
QLabel* makeLabel(const QString& text, QWidget* parent, bool bold = false, bool secondary = false) {
    auto* label = new QLabel(text, parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    if (secondary) {
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    label->setAccessibleName(label->text());
    return label;
}

// The dash stands until the first successful read. The minimum width keeps the column steady as
// the number of digits changes, and the text can be selected for copying.
QLabel* makeValue(QWidget* parent) {
    auto* value = new QLabel(QStringLiteral("-"), parent);
    QFont font = value->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    value->setFont(font);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(110);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return value;
}

QFrame* makeSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The transport as the user reads it: the protocol and the internet transport beneath it.
QString transportText(const std::string& transport) {
    if (transport == "AUTO") {
        return QStringLiteral("AUTO");
    }
    if (transport == "QUIC") {
        return QStringLiteral("QUIC / UDP");
    }
    // Everything but the exact strings AUTO and QUIC ends up here; setupPerformanceMetrics() turns
    // the value (nil) away beforehand.
    return QStringLiteral("WS / TCP");
}

void setValue(QLabel* field, const QString& text) {
    // The fields are null until windowDidLoad() has made them, and setupPerformanceMetrics() can
    // be called from outside before that. The accessible name changes with the text, or a screen
    // reader would announce an old figure.
    if (field) {
        field->setText(text);
        field->setAccessibleName(text);
    }
}

} // namespace

StreamingPerformanceWindowController::StreamingPerformanceWindowController() = default;

StreamingPerformanceWindowController::~StreamingPerformanceWindowController() {
    stopTimer();
    if (fWindow) {
        // Removed while the controller is still whole: fWindow is destroyed with the members,
        // before the QObject base would drop the filter, and events sent during that time must not
        // reach eventFilter().
        fWindow->removeEventFilter(this);
    }
}

void StreamingPerformanceWindowController::configure(std::weak_ptr<IViewerManager> viewer,
                                                     std::shared_ptr<ProtocolAdapter> adapter) {
    viewerManager = std::move(viewer);
    // Each tick locks the adapter anew, so a second configure() takes effect at the next read
    // without rebuilding the window.
    protocolAdapter = adapter;
}

QWidget* StreamingPerformanceWindowController::window() {
    if (!fWindow) {
        windowDidLoad();
    }
    return fWindow.get();
}

QString StreamingPerformanceWindowController::translate(const std::string& key, const std::string& defaultText) const {
    return QString::fromStdString(
        viewerTranslation(viewerManager.lock(), ViewerTranslateType::label, key, defaultText));
}

void StreamingPerformanceWindowController::windowDidLoad() {
    fWindow = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QWidget* w = fWindow.get();
    w->setWindowTitle(translate("StreamingPerformanceTitle", "Streaming Performance"));
    w->setMinimumWidth(440);
    EscapeCloses::install(w);

    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* lblPerformanceTitle = makeLabel(translate("StreamingPerformanceTitle", "Streaming Performance"), w, true);
    QFont titleFont = lblPerformanceTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    lblPerformanceTitle->setFont(titleFont);
    layout->addWidget(lblPerformanceTitle);

    auto* protocol = new QGridLayout;
    protocol->setHorizontalSpacing(16);
    protocol->setColumnStretch(0, 1);
    protocol->addWidget(makeLabel(translate("StreamingPerformanceProtocol", "Protocol"), w, true), 0, 0);
    protocol->addWidget(makeLabel(translate("StreamingPerformanceProtocolDescription",
                                            "The transport that carries the session's picture and input."),
                                  w, false, true),
                        1, 0);
    fTransportState = makeValue(w);
    protocol->addWidget(fTransportState, 0, 1, 2, 1);
    layout->addLayout(protocol);

    layout->addWidget(makeSeparator(w));
    layout->addWidget(makeLabel(translate("StreamingPerformanceMetrics", "Streaming metrics"), w, true));
    layout->addWidget(makeLabel(
        translate("StreamingPerformanceMetricsDescription", "Measured on this computer and refreshed every second."), w,
        false, true));

    auto* metrics = new QGridLayout;
    metrics->setHorizontalSpacing(16);
    metrics->setVerticalSpacing(4);
    metrics->setColumnStretch(0, 1);
    metrics->addWidget(makeLabel(translate("StreamingPerformanceFrameRate", "Frame rate"), w, true), 0, 0);
    metrics->addWidget(
        makeLabel(translate("StreamingPerformanceFrameRateDescription", "Pictures of the session received per second."),
                  w, false, true),
        1, 0);
    fFrameRate = makeValue(w);
    metrics->addWidget(fFrameRate, 0, 1, 2, 1);
    // Row 2 holds no widget and serves as the gap between the two figures, which is why the
    // latency starts at row 3.
    metrics->setRowMinimumHeight(2, 8);
    metrics->addWidget(makeLabel(translate("StreamingPerformanceLatency", "Network latency"), w, true), 3, 0);
    metrics->addWidget(makeLabel(translate("StreamingPerformanceLatencyDescription",
                                           "Time for data to travel between this computer and the session."),
                                 w, false, true),
                       4, 0);
    fNetworkLatency = makeValue(w);
    metrics->addWidget(fNetworkLatency, 3, 1, 2, 1);
    layout->addLayout(metrics);

    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    fBtnClose = new QPushButton(translate("Close", "Close"), w);
    fBtnClose->setAccessibleName(fBtnClose->text());
    fBtnClose->setDefault(true);
    buttons->addWidget(fBtnClose);
    layout->addLayout(buttons);

    connect(fBtnClose, &QPushButton::clicked, this, [this] {
        if (fWindow) {
            fWindow->close();
        }
    });
    w->installEventFilter(this);
    w->adjustSize();
    // Comes last because it writes to the labels made above. Without it the dashes would stay
    // until the timer's first tick, a second after show().
    setupPerformanceMetrics();
}

// Returns false without a viewer, before any timer is started; the window may already exist by
// then.
bool StreamingPerformanceWindowController::show() {
    QWidget* performanceWindow = window();
    if (!performanceWindow) {
        return false;
    }
    const auto viewer = viewerManager.lock();
    if (!viewer) {
        return false;
    }
    // One timer, restarted by each show: two shows never read the figures twice a second.
    stopTimer();
    fTimer = new QTimer(this);
    fTimer->setInterval(kRefreshIntervalMs);
    connect(fTimer, &QTimer::timeout, this, [this] { setupPerformanceMetrics(); });
    fTimer->start();
    if (QWidget* streamingWindow = viewer->getStreamingWindow()) {
        TransientParent::set(*performanceWindow, streamingWindow);
    }
    viewer->centerOnStreamingWindow(performanceWindow, false);
    return true;
}

void StreamingPerformanceWindowController::setupPerformanceMetrics() {
    const auto adapter = protocolAdapter.lock();
    if (!adapter) {
        LOG_ERROR(logger, "Protocol adapter is nil, no performance metrics available");
        closeStreamingPerformanceWindow();
        return;
    }
    const auto transport = adapter->getTransportSelection();
    // Both checks come before the first setValue(), so the labels are not left half updated. The
    // close they request also stops the timer, which keeps the error from being logged again every
    // second.
    if (transport == "(nil)") {
        LOG_ERROR(logger, "Transporation Type Not available. Closing the window");
        closeStreamingPerformanceWindow();
        return;
    }
    setValue(fTransportState, transportText(transport));
    setValue(fFrameRate, QString::number(adapter->getFps()) + QStringLiteral(" fps"));
    setValue(fNetworkLatency, QString::number(adapter->getLatency()) + QStringLiteral(" ms"));
}

void StreamingPerformanceWindowController::closeStreamingPerformanceWindow() {
    LOG_INFO(logger, "Streaming performance window closed");
    // The work may run after the controller is gone; the weak reference then makes it do nothing.
    // weak_from_this() needs a shared_ptr owner: for an object made otherwise it is empty, and the
    // window would stay open.
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (!self || !self->fWindow) {
            return;
        }
        // The Close event stops the timer too; that second stopTimer() finds fTimer null and does
        // nothing.
        self->stopTimer();
        self->fWindow->close();
    });
}

void StreamingPerformanceWindowController::performanceWindowClosing() {
    LOG_INFO(logger, "Streaming performance window closing");
    stopTimer();
}

void StreamingPerformanceWindowController::stopTimer() {
    // Later: the timer may be the one whose tick is closing the window.
    if (fTimer) {
        // Stopped at once, since the deletion waits for the event loop and another tick could come
        // first. Clearing fTimer makes repeated calls harmless.
        fTimer->stop();
        fTimer->deleteLater();
        fTimer = nullptr;
    }
}

bool StreamingPerformanceWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed here: the base filter returns false, so the window goes on to
    // close.
    if (watched == fWindow.get() && event->type() == QEvent::Close) {
        performanceWindowClosing();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace skyloom
