#pragma once

#include <QObject>

namespace skyloom {

// The moment the application's event loop has returned for good. What the client lets go of at the quit (windows,
// dialogs, the portal's page, calls still waiting for the main thread) goes here, never in a handler of
// QCoreApplication::aboutToQuit: one version of the toolkit emits that signal once its loop has returned, another
// from inside exit(), in whatever loop called it, while a loop of the toolkit's own (a message box, a drag) may still
// run over what would be let go.
//
// Main thread only.
class ApplicationLoopEnd : public QObject {
    Q_OBJECT

public:
    // The one of the application object, made on first use.
    static ApplicationLoopEnd& instance();

    // Whoever ran the application's loop says so here, first thing once it has returned: reached() is emitted, then
    // what its handlers let go with deleteLater() goes too, as it does at the end of the toolkit's own loop.
    static void reach();

signals:
    void reached();

private:
    using QObject::QObject;
};

} // namespace skyloom
