#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace skyloom::test {

// A window laid out as the streaming window: a menu bar, a toolbar that stays where it is, and the view at the top
// left of a document in a scroll area without a frame, which centres the document while it is smaller.
struct StreamingLikeWindow {
    explicit StreamingLikeWindow(QSize viewSize) {
        window.menuBar()->addMenu(QStringLiteral("View"))->addAction(QStringLiteral("Full Screen"));
        toolbar = window.addToolBar(QStringLiteral("Tools"));
        toolbar->setMovable(false);
        toolbar->setFloatable(false);
        files = toolbar->addAction(QStringLiteral("Files"));
        disabled = toolbar->addAction(QStringLiteral("Disconnect"));
        disabled->setEnabled(false);
        scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setAlignment(Qt::AlignCenter);
        auto* document = new QWidget;
        document->resize(viewSize);
        view = new QWidget(document);
        view->resize(viewSize);
        scroll->setWidget(document);
        window.setCentralWidget(scroll);
        window.resize(400, 300);
    }

    // The view's top left in the window's logical pixels.
    QPoint viewOrigin() const { return view->mapTo(&window, QPoint(0, 0)); }

    // The part of the view that the scroll area shows, in the window's device pixels.
    QRect visibleDevicePixels(qreal ratio) const {
        const auto viewport = scroll->viewport();
        return devicePixels(QRect(viewOrigin(), view->size())
                                .intersected(QRect(viewport->mapTo(&window, QPoint(0, 0)), viewport->size())),
                            ratio);
    }

    QRect toolbarDevicePixels(qreal ratio) const {
        return devicePixels(QRect(toolbar->mapTo(&window, QPoint(0, 0)), toolbar->size()), ratio);
    }

    // A logical rectangle's device pixels: its edges scaled and rounded, as the toolkit paints it.
    static QRect devicePixels(const QRect& logical, qreal ratio) {
        const auto scaled = [ratio](int edge) {
            return static_cast<int>(std::lround(edge * ratio));
        };
        return QRect(QPoint(scaled(logical.left()), scaled(logical.top())),
                     QPoint(scaled(logical.right() + 1) - 1, scaled(logical.bottom() + 1) - 1));
    }

    // The pixel of a head in logical pixels (the view's size, drawn from its top left) under the window's device
    // pixel: the one its centre lies in, the nearest of the head's for a device pixel beyond it.
    QPoint pictureUnder(QPoint device, qreal ratio) const {
        const auto origin = viewOrigin();
        const auto coordinate = [ratio](int pixel, int from, int pixels) {
            return std::clamp(static_cast<int>(std::floor((pixel + 0.5) / ratio)) - from, 0, pixels - 1);
        };
        return QPoint(coordinate(device.x(), origin.x(), view->width()),
                      coordinate(device.y(), origin.y(), view->height()));
    }

    QMainWindow window;
    QToolBar* toolbar = nullptr;
    QAction* files = nullptr;
    QAction* disabled = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* view = nullptr;
};

} // namespace skyloom::test
