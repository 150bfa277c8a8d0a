/*
 * Converts display layouts to the framework's type and back and checks that nothing is lost on the
 * way. The outward conversion can fail and returns an optional, while the way back gives a layout
 * directly. Descriptions of both types must agree, so the same layout reads alike on either side.
 */
#include "Layout/DisplayLayoutDescription.h"
#include "Layout/ZentraDisplayLayoutConversion.h"

#include <gtest/gtest.h>

#include <limits>

namespace skyloom {
namespace {

// The largest value a head's numeric fields can hold; narrowing or a signed step on the way would
// change it.
constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();

// Compares field by field, so a failure names the field that was lost. A field added to
// DisplayHead needs a line here too.
void expectSameHead(const DisplayHead& actual, const DisplayHead& expected) {
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.isPrimary, expected.isPrimary);
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.dpi, expected.dpi);
}

TEST(ZentraDisplayLayoutConversionTests, HeadsSurviveBothWaysUnchangedAndInOrder) {
    // The first name has a letter outside ASCII, which shows that names pass through QString as
    // UTF-8. The second head has the largest value in all of its numeric fields.
    const DisplayLayout layout({
        std::make_shared<DisplayHead>("Écran gauche", true, 0, 0, 1920, 1080, 96),
        std::make_shared<DisplayHead>("right", false, kMax, kMax, kMax, kMax, kMax),
    });
    const auto zentraLayout = convertToZentraDisplayLayout(layout);
    // Stops the test if the conversion was refused, since the optional is dereferenced next.
    ASSERT_TRUE(zentraLayout.has_value());
    ASSERT_EQ(zentraLayout->heads().size(), 2);
    EXPECT_EQ(zentraLayout->heads()[0].name(), QString::fromUtf8("Écran gauche"));
    EXPECT_EQ(zentraLayout->heads()[1].x(), kMax);
    EXPECT_EQ(zentraLayout->heads()[1].dpi(), kMax);

    const auto back = convertToDisplayLayout(*zentraLayout);
    ASSERT_EQ(back->heads.size(), 2u);
    expectSameHead(*back->heads[0], *layout.heads[0]);
    expectSameHead(*back->heads[1], *layout.heads[1]);

    EXPECT_EQ(describeZentraDisplayLayout(*zentraLayout), describeDisplayLayout(layout));
    EXPECT_EQ(describeZentraDisplayHead(zentraLayout->heads()[1]),
              "{x: 4294967295, y: 4294967295, size: 4294967295x4294967295, isPrimary: false, dpi: 4294967295}");
}

TEST(ZentraDisplayLayoutConversionTests, EmptyLayoutAndRefusedLayout) {
    // No heads at all is a valid layout and must not be confused with a refused one, which is an
    // absent value.
    const auto empty = convertToZentraDisplayLayout(DisplayLayout({}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->heads().isEmpty());
    EXPECT_EQ(describeZentraDisplayLayout(*empty), "");
    EXPECT_TRUE(convertToDisplayLayout(*empty)->heads.empty());

    // The framework makes no layout of a head without area: the request is given up.
    const DisplayLayout noArea({std::make_shared<DisplayHead>("flat", true, 0, 0, 1920, 0, 96)});
    EXPECT_FALSE(convertToZentraDisplayLayout(noArea).has_value());
}

} // namespace
} // namespace skyloom
