#include "Display/ZentraCocoaInputNames.h"

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

using zentra::ZentraCocoaInputNames;

// Every key goes out under a name the session can tell from every other key's: the toolkit's name where it has one,
// a name of its own for a dead key, the key's number where the toolkit would make up a character.
TEST(ZentraCocoaInputNames, EachKeyHasANameOfItsOwn) {
    const std::vector<std::pair<int, QString>> cases{
        {Qt::Key_Return, "Enter"},
        {Qt::Key_A, "A"},
        {Qt::Key_Comma, ","},
        {Qt::Key_Adiaeresis, "\u00c4"},
        {Qt::Key_F12, "F12"},
        {Qt::Key_Home, "Home"},
        {Qt::Key_Backtab, "Tab"},
        {Qt::Key_Dead_Circumflex, "Dead_Circumflex"},
        {Qt::Key_Dead_Acute, "Dead_Acute"},
        {Qt::Key_Dead_Grave, "Dead_Grave"},
        {Qt::Key_Multi_key, "0x1001120"},
        {Qt::Key_Hyper_L, "0x1000056"},
    };
    for (const auto& [key, name] : cases) {
        EXPECT_EQ(ZentraCocoaInputNames::keyName(key).toStdString(), name.toStdString()) << std::hex << key;
    }
}

// A modifier key is what it is, whatever the modifiers held make the toolkit call it; without its symbol (an event the
// toolkit made itself) its key tells.
TEST(ZentraCocoaInputNames, AModifierKeyIsToldByItsSymbol) {
    struct Case {
        const char* what;
        int key;
        quint32 symbol;
        int modifierKey;
    };
    const std::vector<Case> cases{
        {"the Alt key under Shift", Qt::Key_Meta, 0xffe7, Qt::Key_Alt},
        {"the right Alt key", Qt::Key_Alt, 0xffea, Qt::Key_Alt},
        {"the Windows key on X11", Qt::Key_Meta, 0xffeb, Qt::Key_Meta},
        {"the Windows key on Wayland", Qt::Key_Super_L, 0xffeb, Qt::Key_Meta},
        {"the right Windows key", Qt::Key_Super_R, 0xffec, Qt::Key_Meta},
        {"AltGr", Qt::Key_AltGr, 0xfe03, Qt::Key_AltGr},
        {"the right Control key", Qt::Key_Control, 0xffe4, Qt::Key_Control},
        {"Shift without its symbol", Qt::Key_Shift, 0, Qt::Key_Shift},
        {"the Windows key without its symbol", Qt::Key_Super_L, 0, Qt::Key_Meta},
        {"a letter", Qt::Key_A, 'a', 0},
        {"Caps Lock", Qt::Key_CapsLock, 0xffe5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZentraCocoaInputNames::modifierKey(c.key, c.symbol), c.modifierKey) << c.what;
    }
}

} // namespace
} // namespace skyloom::test
