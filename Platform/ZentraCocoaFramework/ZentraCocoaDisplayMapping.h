#pragma once

#include <QPointer>
#include <QWidget>

namespace zentra {

// Which head of the current layout a widget shows: head number headIndex.
class ZentraCocoaDisplayMapping {
public:
    ZentraCocoaDisplayMapping(QWidget* view, quint32 headIndex);

    // Absent once the widget is gone.
    QWidget* view() const { return fView.data(); }
    quint32 headIndex() const { return fHeadIndex; }

private:
    QPointer<QWidget> fView;
    quint32 fHeadIndex;
};

} // namespace zentra
