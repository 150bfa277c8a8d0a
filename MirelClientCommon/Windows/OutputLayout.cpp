#include "Windows/OutputLayout.h"

#include "Windows/ScreenFit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace skyloom {

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
// The value of the state's "layout-mode" for outputs laid out in device pixels; without it they are logical.
constexpr uint kPhysicalLayout = 2;

} // namespace

OutputLayout& OutputLayout::shared() {
    static QPointer<OutputLayout> layout;
    if (layout.isNull()) {
        layout = new OutputLayout;
        layout->setParent(QCoreApplication::instance());
    }
    return *layout;
}

OutputLayout::OutputLayout() {
    if (!ScreenFit::windowSystemPlacesWindows()) {
        return;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(kService, kPath, kService, QStringLiteral("MonitorsChanged"), this, SLOT(ask()));
    ask();
}

// The state's last part holds its properties; the parts before (the monitors and their modes) are not read.
void OutputLayout::ask() {
    auto question = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCurrentState"));
    // Another desktop's bus has no such service, and must not try to start one.
    question.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(question), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        constexpr int kProperties = 3;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() <= kProperties) {
            return;
        }
        const auto properties = qdbus_cast<QVariantMap>(reply.arguments().at(kProperties));
        answered(properties.value(QStringLiteral("layout-mode")).toUInt() == kPhysicalLayout);
    });
}

void OutputLayout::answered(bool inDevicePixels) {
    if (inDevicePixels == fInDevicePixels) {
        return;
    }
    fInDevicePixels = inDevicePixels;
    emit changed();
}

} // namespace skyloom
