/*
 * Checks the fixed names behind a notification card: the colours and icon of each type, the raw
 * texts of actions, categories and colours, and the defaults of a card's optional fields. The type
 * test pairs every value by name rather than by position. The lookups are tried with near misses,
 * which have to give an empty optional.
 */
#include "Notifications/AlertBgColor.h"
#include "Notifications/AlertBorderColor.h"
#include "Notifications/NotificationActionType.h"
#include "Notifications/NotificationCard.h"
#include "Notifications/NotificationCategory.h"
#include "Notifications/NotificationType.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(NotificationCardModelsTests, EachTypeNamesItsOwnColoursAndIconWhateverTheCaseOrder) {
    struct Case {
        NotificationType type;
        AlertBgColor background;
        AlertBorderColor border;
        const char* icon;
    };
    // Each row names its enumerators in full, so converting a type to a colour by its number would
    // fail as soon as the enums list their cases in different orders.
    for (const auto& [type, background, border, icon] : {
             Case{NotificationType::error, AlertBgColor::error, AlertBorderColor::error, "ErrorNotificationIcon"},
             Case{NotificationType::warning, AlertBgColor::warning, AlertBorderColor::warning,
                  "WarningNotificationIcon"},
             Case{NotificationType::success, AlertBgColor::success, AlertBorderColor::success,
                  "SuccessNotificationIcon"},
             Case{NotificationType::info, AlertBgColor::info, AlertBorderColor::info, "InfoNotificationIcon"},
             Case{NotificationType::attention, AlertBgColor::attention, AlertBorderColor::attention,
                  "AttentionNotificationIcon"},
         }) {
        EXPECT_EQ(backgroundColorName(type), rawValue(background));
        EXPECT_EQ(borderColorName(type), rawValue(border));
        EXPECT_EQ(iconName(type), icon);
    }
    // The loop compares one function with another, so a wrong text in rawValue() could go
    // unnoticed there. These two lines pin the actual strings.
    EXPECT_EQ(backgroundColorName(NotificationType::success), "AlertSuccessBgColor");
    EXPECT_EQ(borderColorName(NotificationType::attention), "AlertAttentionBorderColor");
}

TEST(NotificationCardModelsTests, RawValuesMatchOnlyExactly) {
    EXPECT_EQ(notificationActionTypeFromRawValue("Open In Folder"), NotificationActionType::openInFolder);
    EXPECT_EQ(notificationActionTypeFromRawValue("open in folder"), std::nullopt);
    // Differs from the accepted text only in the small "i" of "in".
    EXPECT_EQ(notificationActionTypeFromRawValue("Open in Folder"), std::nullopt);
    EXPECT_EQ(notificationCategoryFromRawValue("dynamicText"), NotificationCategory::dynamicText);
    EXPECT_EQ(notificationCategoryFromRawValue("dynamictext"), std::nullopt);
    EXPECT_EQ(alertBgColorFromRawValue("AlertInfoBgColor"), AlertBgColor::info);
    // The text is a valid background colour, but the border lookup knows only its own names.
    EXPECT_EQ(alertBorderColorFromRawValue("AlertInfoBgColor"), std::nullopt);
}

TEST(NotificationCardModelsTests, ACardLeftWithoutTheOptionalFieldsHasTheirDefaults) {
    NotificationCard card;
    card.id = "job-1";
    // The numbers have to start at 0 and the texts empty, because a card is filled field by field
    // and these may be left out.
    EXPECT_EQ(card.progressValue, 0);
    EXPECT_TRUE(card.fileName.empty());
    EXPECT_EQ(card.timerSeconds, 0);
    EXPECT_TRUE(card.localFilePath.empty());
}

} // namespace
} // namespace skyloom
