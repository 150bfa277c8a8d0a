/*
 * Keeps two key modes and a list of local shortcuts behind one mutex, and talks to the instance
 * through the outbox. A mode setter stores its value and sends both modes; opening a session sends
 * them again, so values chosen while disconnected still go out. Local key presses are looked up in
 * the list and their handler is posted to the worker thread, while triggered combinations go
 * straight to the outbox without consulting the list.
 */
#include "ZentraCocoaKeyboard.h"

#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "Session/ZentraCocoaWorkerThread.h"
#include "ZentraCocoa.h"

#include <QJsonArray>

#include <algorithm>

namespace zentra {

ZentraCocoaKeyboard::ZentraCocoaKeyboard(std::shared_ptr<ZentraCocoaOutbox> outbox) : fOutbox(std::move(outbox)) {}

quint32 ZentraCocoaKeyboard::commandKeyMode() const {
    std::lock_guard lock(fMutex);
    return fCommandKeyMode;
}

void ZentraCocoaKeyboard::setCommandKeyMode(quint32 mode) {
    {
        std::lock_guard lock(fMutex);
        fCommandKeyMode = mode;
    }
    // The lock has to end first: sendModes takes the same mutex, which is not recursive.
    sendModes();
}

quint32 ZentraCocoaKeyboard::optionKeyMode() const {
    std::lock_guard lock(fMutex);
    return fOptionKeyMode;
}

void ZentraCocoaKeyboard::setOptionKeyMode(quint32 mode) {
    {
        std::lock_guard lock(fMutex);
        fOptionKeyMode = mode;
    }
    sendModes();
}

void ZentraCocoaKeyboard::registerShortcut(const ZentraCocoaShortcut& shortcut, ShortcutHandler handler) {
    std::lock_guard lock(fMutex);
    const auto found = std::find_if(fRegistrations.begin(), fRegistrations.end(),
                                    [&](const Registration& r) { return r.shortcut == shortcut; });
    if (found != fRegistrations.end()) {
        // Replacing in place keeps one entry per combination, which the lookup relies on as it
        // stops at the first match.
        found->handler = std::move(handler);
        return;
    }
    fRegistrations.push_back({shortcut, std::move(handler)});
}

void ZentraCocoaKeyboard::unregisterShortcut(const ZentraCocoaShortcut& shortcut) {
    std::lock_guard lock(fMutex);
    std::erase_if(fRegistrations, [&](const Registration& r) { return r.shortcut == shortcut; });
}

bool ZentraCocoaKeyboard::triggerShortcut(const ZentraCocoaShortcut& shortcut) {
    QJsonArray keys;
    for (const auto& item : shortcut.keyItems()) {
        // JSON values have no unsigned type in Qt, so the 32-bit location is widened to a signed
        // 64-bit number; 4294967295 stays positive.
        keys.append(QJsonObject{{wire::kName, item.name()}, {wire::kLocation, static_cast<qint64>(item.location())}});
    }
    const bool sent = fOutbox->send(QJsonObject{{wire::kType, wire::kKeyCombination}, {wire::kKeys, keys}});
    ZentraCocoa::log(
        sent ? ZentraCocoaLogLevel::Debug : ZentraCocoaLogLevel::Warning,
        QStringLiteral("Key combination %1 %2").arg(shortcut.description(), sent ? "sent" : "not sent: no connection"));
    return sent;
}

bool ZentraCocoaKeyboard::handleLocalKeyCombination(const ZentraCocoaShortcut& shortcut) {
    ShortcutHandler handler;
    {
        std::lock_guard lock(fMutex);
        const auto found = std::find_if(fRegistrations.begin(), fRegistrations.end(),
                                        [&](const Registration& r) { return r.shortcut == shortcut; });
        if (found == fRegistrations.end()) {
            return false;
        }
        // Copied, not referenced, because the entry may be replaced or removed once the lock ends.
        handler = found->handler;
    }
    // A combination registered with an empty handler runs nothing but still returns true, which
    // keeps it from the instance.
    if (handler) {
        ZentraCocoaWorkerThread::post(std::move(handler));
    }
    return true;
}

QStringList ZentraCocoaKeyboard::handledMessageTypes() const {
    return {};
}

void ZentraCocoaKeyboard::onSessionOpened(const QJsonObject&) {
    sendModes();
}

void ZentraCocoaKeyboard::onMessage(const QJsonObject&) {}

void ZentraCocoaKeyboard::onSessionClosed() {}

void ZentraCocoaKeyboard::sendModes() {
    QJsonObject message{{wire::kType, wire::kKeyboardModes}};
    {
        std::lock_guard lock(fMutex);
        message.insert(wire::kCommandKeyMode, static_cast<qint64>(fCommandKeyMode));
        message.insert(wire::kOptionKeyMode, static_cast<qint64>(fOptionKeyMode));
    }
    fOutbox->send(message);
}

} // namespace zentra
