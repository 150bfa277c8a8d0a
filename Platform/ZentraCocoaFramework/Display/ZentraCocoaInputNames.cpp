/*
 * Turns the toolkit's keys, modifiers, buttons and pointer events into the names used on the wire,
 * and spells out the shortcuts a key press can stand for. The functions keep no state beyond two
 * constant tables filled on first use, so they can be called in any order. Shortcut candidates are
 * built from the same modifier and key names, so renaming one here also changes which shortcuts
 * can match.
 */
#include "Display/ZentraCocoaInputNames.h"

#include <QHash>
#include <QKeySequence>
#include <QMetaEnum>

#include <algorithm>

namespace zentra {

namespace {

// The wire's names of keys the toolkit names otherwise; Shift+Tab is the Tab key, whatever Shift makes of it.
const QHash<int, QString>& namedKeys() {
    // The main Enter key and the keypad's share one name, so the two can't be told apart by it.
    // The table lives as long as the program, which lets callers compare iterators taken from
    // separate calls.
    static const QHash<int, QString> names{
        {Qt::Key_Return, QStringLiteral("Enter")},  {Qt::Key_Enter, QStringLiteral("Enter")},
        {Qt::Key_Delete, QStringLiteral("Delete")}, {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Escape, QStringLiteral("Escape")}, {Qt::Key_Control, QStringLiteral("Control")},
        {Qt::Key_Alt, QStringLiteral("Alt")},       {Qt::Key_Shift, QStringLiteral("Shift")},
        {Qt::Key_Meta, QStringLiteral("Meta")},     {Qt::Key_Backspace, QStringLiteral("Backspace")},
        {Qt::Key_PageUp, QStringLiteral("PageUp")}, {Qt::Key_PageDown, QStringLiteral("PageDown")},
        {Qt::Key_AltGr, QStringLiteral("AltGr")},   {Qt::Key_CapsLock, QStringLiteral("CapsLock")},
        {Qt::Key_Backtab, QStringLiteral("Tab")},
    };
    return names;
}

// The modifier keys of the keyboard's map by their symbols. The Alt key is Meta_L with Shift held.
const QHash<quint32, int>& modifierSymbols() {
    static const QHash<quint32, int> keys{
        {0xffe1, Qt::Key_Shift},   {0xffe2, Qt::Key_Shift},   // Shift_L, Shift_R
        {0xffe3, Qt::Key_Control}, {0xffe4, Qt::Key_Control}, // Control_L, Control_R
        {0xffe7, Qt::Key_Alt},     {0xffe8, Qt::Key_Alt},     // Meta_L, Meta_R
        {0xffe9, Qt::Key_Alt},     {0xffea, Qt::Key_Alt},     // Alt_L, Alt_R
        {0xffeb, Qt::Key_Meta},    {0xffec, Qt::Key_Meta},    // Super_L, Super_R
        {0xfe03, Qt::Key_AltGr},                              // ISO_Level3_Shift
    };
    return keys;
}

bool isDeadKey(int key) {
    return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
}

} // namespace

// A key of a character is named by it. Of the others the toolkit names many; for one it has no name for, it makes up a
// character from the key's number, which its own parsing does not take back: then the key's name in the toolkit's list
// ("Dead_Circumflex"), or its number.
QString ZentraCocoaInputNames::keyName(int key) {
    const auto named = namedKeys().find(key);
    if (named != namedKeys().end()) {
        return *named;
    }
    const auto number = QStringLiteral("0x%1").arg(key, 0, 16);
    const auto text = QKeySequence(key).toString(QKeySequence::PortableText);
    // Keys below Key_Escape (0x01000000) are characters and skip the round trip below: 0x41 gives
    // "A". One without text falls back to its number in hexadecimal.
    if (key < Qt::Key_Escape) {
        return text.isEmpty() ? number : text;
    }
    // The text counts as a name only if it parses back to this one key with no modifiers: Key_F5
    // gives "F5", which parses to Key_F5 again.
    const auto parsed = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (!text.isEmpty() && parsed.count() == 1 && parsed[0].toCombined() == key) {
        return text;
    }
    if (isDeadKey(key)) {
        // The size of the literal includes its closing zero, so 5 - 1 = 4 characters are cut:
        // "Key_Dead_Circumflex" becomes "Dead_Circumflex".
        return QString::fromLatin1(QMetaEnum::fromType<Qt::Key>().valueToKey(key)).mid(qsizetype(sizeof("Key_") - 1));
    }
    return number;
}

bool ZentraCocoaInputNames::isModifierKey(int key) {
    // Caps Lock has a wire name but is not a modifier here. Super_L and Super_R are not recognised
    // either until modifierKey turns them into Key_Meta.
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

int ZentraCocoaInputNames::modifierKey(int key, quint32 keySymbol) {
    // The symbol wins over the toolkit's key: Alt pressed under Shift can arrive as Key_Meta with
    // symbol 0xffe7, and is still Alt. The key decides only when the symbol is not in the table.
    const auto bySymbol = modifierSymbols().find(keySymbol);
    if (bySymbol != modifierSymbols().end()) {
        return *bySymbol;
    }
    if (key == Qt::Key_Super_L || key == Qt::Key_Super_R) {
        return Qt::Key_Meta;
    }
    // Zero means that the key is not a modifier.
    return isModifierKey(key) ? key : 0;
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
        // AltGr ends up here too, so NoModifier does not prove that a key is no modifier;
        // isModifierKey answers that.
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
    // Meta is dropped, so Meta+Control+C gives the same candidates as Control+C, and Meta+C gives
    // none.
    auto names = modifierNames(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (names.isEmpty() || isModifierKey(key)) {
        return {};
    }
    // next_permutation stops after the last order in sequence, so only a sorted start visits them
    // all. Unsorted, Control, Alt would yield one candidate instead of two.
    std::sort(names.begin(), names.end());
    QList<ZentraCocoaShortcut> candidates;
    do {
        QList<ZentraCocoaShorcutKeyItem> items;
        for (const auto& name : names) {
            items.append(ZentraCocoaShorcutKeyItem(name, kShortcutLocation));
        }
        // The key stays last while the modifiers change places: Control+Alt+Delete gives Alt,
        // Control, Delete and then Control, Alt, Delete; three modifiers give six candidates.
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
        // Covers both no button and buttons without a wire name, such as back and forward.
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
        // Every other event type becomes a move, so callers must pass only pointer events for
        // which that is true.
        return QStringLiteral("move");
    }
}

} // namespace zentra
