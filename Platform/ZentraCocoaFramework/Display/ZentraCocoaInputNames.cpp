#include "Display/ZentraCocoaInputNames.h"

#include <QHash>
#include <QKeySequence>

#include <algorithm>

namespace zentra {

namespace {

const QHash<int, QString>& namedKeys() {
    static const QHash<int, QString> names{
        {Qt::Key_Return, QStringLiteral("Enter")},  {Qt::Key_Enter, QStringLiteral("Enter")},
        {Qt::Key_Delete, QStringLiteral("Delete")}, {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Escape, QStringLiteral("Escape")}, {Qt::Key_Control, QStringLiteral("Control")},
        {Qt::Key_Alt, QStringLiteral("Alt")},       {Qt::Key_Shift, QStringLiteral("Shift")},
        {Qt::Key_Meta, QStringLiteral("Meta")},     {Qt::Key_Backspace, QStringLiteral("Backspace")},
        {Qt::Key_PageUp, QStringLiteral("PageUp")}, {Qt::Key_PageDown, QStringLiteral("PageDown")},
        {Qt::Key_AltGr, QStringLiteral("AltGr")},   {Qt::Key_CapsLock, QStringLiteral("CapsLock")},
    };
    return names;
}

} // namespace

QString ZentraCocoaInputNames::keyName(int key) {
    const auto named = namedKeys().find(key);
    if (named != namedKeys().end()) {
        return *named;
    }
    const auto text = QKeySequence(key).toString(QKeySequence::PortableText);
    return text.isEmpty() ? QStringLiteral("0x%1").arg(key, 0, 16) : text;
}

bool ZentraCocoaInputNames::isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

Qt::KeyboardModifiers ZentraCocoaInputNames::modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

QStringList ZentraCocoaInputNames::modifierNames(Qt::KeyboardModifiers modifiers) {
    QStringList names;
    if (modifiers & Qt::ControlModifier) {
        names.append(QStringLiteral("Control"));
    }
    if (modifiers & Qt::AltModifier) {
        names.append(QStringLiteral("Alt"));
    }
    if (modifiers & Qt::ShiftModifier) {
        names.append(QStringLiteral("Shift"));
    }
    if (modifiers & Qt::MetaModifier) {
        names.append(QStringLiteral("Meta"));
    }
    return names;
}

QList<ZentraCocoaShortcut> ZentraCocoaInputNames::shortcutCandidates(Qt::KeyboardModifiers modifiers, int key) {
    auto names = modifierNames(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (names.isEmpty() || isModifierKey(key)) {
        return {};
    }
    std::sort(names.begin(), names.end());
    QList<ZentraCocoaShortcut> candidates;
    do {
        QList<ZentraCocoaShorcutKeyItem> items;
        for (const auto& name : names) {
            items.append(ZentraCocoaShorcutKeyItem(name, kShortcutLocation));
        }
        items.append(ZentraCocoaShorcutKeyItem(keyName(key), kShortcutLocation));
        candidates.append(ZentraCocoaShortcut(items));
    } while (std::next_permutation(names.begin(), names.end()));
    return candidates;
}

bool ZentraCocoaInputNames::isNamedButton(Qt::MouseButton button) {
    return std::find(kNamedButtons.begin(), kNamedButtons.end(), button) != kNamedButtons.end();
}

QString ZentraCocoaInputNames::buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        return QStringLiteral("none");
    }
}

QString ZentraCocoaInputNames::pointerActionName(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
        return QStringLiteral("press");
    case QEvent::MouseButtonRelease:
        return QStringLiteral("release");
    case QEvent::MouseButtonDblClick:
        return QStringLiteral("doubleClick");
    default:
        return QStringLiteral("move");
    }
}

} // namespace zentra
