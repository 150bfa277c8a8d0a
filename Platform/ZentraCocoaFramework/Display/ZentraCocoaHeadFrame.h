#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>

namespace zentra {

// The newest picture of one mapped head, handed from the worker thread, which decodes frames, to the widget's
// thread, which paints them. A burst of frames costs one repaint: a repaint is asked for only when none is pending.
//
// Threads: the picture and the pending flag are guarded by a mutex; the widget is touched on its own thread only
// (the main thread, where every widget lives).
class ZentraCocoaHeadFrame : public std::enable_shared_from_this<ZentraCocoaHeadFrame> {
public:
    // On the widget's thread.
    explicit ZentraCocoaHeadFrame(QWidget* widget);

    // Worker thread: keeps the picture and has the widget repainted on its own thread.
    void store(const QImage& image);
    QImage image() const;
    // Widget's thread: no repaint is asked for after this.
    void detach();

private:
    void repaint();

    mutable std::mutex fMutex;
    QImage fImage;
    bool fRepaintPending = false;
    QPointer<QWidget> fWidget;
};

} // namespace zentra
