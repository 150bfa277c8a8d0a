/*
 * Keeps one object, a child of the application, to announce the loop's end.
 */
#include "Threading/ApplicationLoopEnd.h"

#include <QCoreApplication>
#include <QEvent>

namespace skyloom {

ApplicationLoopEnd& ApplicationLoopEnd::instance() {
    auto* application = QCoreApplication::instance();
    if (auto* made = application->findChild<ApplicationLoopEnd*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *made;
    }
    return *new ApplicationLoopEnd(application);
}

void ApplicationLoopEnd::reach() {
    emit instance().reached();
    // The returned loop no longer delivers deleteLater() requests, so they are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace skyloom
