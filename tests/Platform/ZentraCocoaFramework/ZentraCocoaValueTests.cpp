/*
 * Checks the rules of two plain values, display layouts and shortcuts: what they accept, how they
 * compare and what they give back.
 */
#include "ZentraCocoaDisplayLayout.h"
#include "ZentraCocoaShortcut.h"

#include <gtest/gtest.h>

#include <limits>

namespace zentra {
namespace {

TEST(ZentraCocoaDisplayLayout, KeepsHeadsInOrderAndRefusesHeadsWithoutArea) {
    const auto max = std::numeric_limits<quint32>::max();
    const ZentraCocoaDisplayHead left("left", true, 0, 0, 1920, 1080, 96);
    // The x position is the largest 32-bit value, 4294967295. Adding the width of 1280 would
    // overflow 32 bits, yet the head is accepted and its position comes back unchanged.
    const ZentraCocoaDisplayHead right("right", false, max, 0, 1280, 720, 144);
    const auto layout = ZentraCocoaDisplayLayout::initWith({left, right});
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->heads(), (QList<ZentraCocoaDisplayHead>{left, right}));
    EXPECT_EQ(layout->heads().at(1).x(), max);
    // A layout without heads is valid; only a head without area is refused.
    EXPECT_TRUE(ZentraCocoaDisplayLayout::initWith({}));

    // One head of height 0 refuses the whole layout, although the other head is fine. A width of 0
    // does the same below.
    EXPECT_FALSE(ZentraCocoaDisplayLayout::initWith({left, ZentraCocoaDisplayHead("flat", false, 0, 0, 800, 0, 96)}));
    EXPECT_FALSE(ZentraCocoaDisplayLayout::initWith({ZentraCocoaDisplayHead("thin", false, 0, 0, 0, 600, 96)}));
}

TEST(ZentraCocoaShortcut, CombinationsAreEqualByKeysInOrder) {
    const ZentraCocoaShortcut controlAltEnter({{"Control", 4}, {"Alt", 4}, {"Enter", 4}});
    EXPECT_EQ(controlAltEnter, ZentraCocoaShortcut({{"Control", 4}, {"Alt", 4}, {"Enter", 4}}));
    // The same three keys in another order are a different shortcut, and so are the same names
    // with another number on one key. The description shows the names alone, so unequal shortcuts
    // can read alike.
    EXPECT_NE(controlAltEnter, ZentraCocoaShortcut({{"Alt", 4}, {"Control", 4}, {"Enter", 4}}));
    EXPECT_NE(controlAltEnter, ZentraCocoaShortcut({{"Control", 4}, {"Alt", 4}, {"Enter", 0}}));
    EXPECT_EQ(controlAltEnter.description(), "Control+Alt+Enter");
}

} // namespace
} // namespace zentra
