#pragma once

#include <QTimer>
#include <QWidget>

namespace skyloom {

// An indeterminate progress indicator: a ring of spokes that turns while it
// is animating. Main thread only.
class SpinningProgressIndicator : public QWidget {
    Q_OBJECT

public:
    explicit SpinningProgressIndicator(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return fTimer.isActive(); }

    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kSpokes = 12;

    QTimer fTimer;
    int fStep = 0;
};

} // namespace skyloom
