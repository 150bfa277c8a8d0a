/*
 * Checks the keyboard page's two key mapping popups and its relative mouse switch against a mocked
 * viewer. A popup is set to tag 1 for mapping on or 0 for off, then the page's action for it is
 * called. The viewer's bool answer decides whether the choice is recorded or the popup goes back
 * and a notification appears. The relative mouse command carries no target state, so after it the
 * switch has to show the mode that the viewer reports.
 */
#include "UserSettings/KeyboardSelectionViewController.h"

#include "MirelClientViewerLib/UserSettings/FakeSettingsViewer.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::Return;

// One row of the mapping test. The kind is compared only when the choice is accepted, since a
// refused one records no setting.
struct KeyMappingCase {
    const char* popup;
    int tag;
    bool accepted;
    ViewerUserSetting::Kind kind;
};

TEST(KeyboardSelectionViewControllerTests, AcceptedMappingIsRememberedARefusedOneIsShownAndUndone) {
    const KeyMappingCase cases[] = {
        {"popupOptionKey", 1, true, ViewerUserSetting::Kind::keyboardOptionKeyAsAltKey},
        {"popupOptionKey", 0, true, ViewerUserSetting::Kind::keyboardOptionKeyAsAltKey},
        {"popupCommandKey", 1, true, ViewerUserSetting::Kind::keyboardCommandKeyAsControlKey},
        {"popupOptionKey", 1, false, ViewerUserSetting::Kind::keyboardOptionKeyAsAltKey},
        {"popupCommandKey", 1, false, ViewerUserSetting::Kind::keyboardCommandKeyAsControlKey},
        {"popupCommandKey", 0, false, ViewerUserSetting::Kind::keyboardCommandKeyAsControlKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.popup) + " tag " + std::to_string(c.tag));
        test::FakeSettingsViewer fake;
        const bool option = std::string(c.popup) == "popupOptionKey";
        if (option) {
            // The chosen key's setter must get the tag as a bool exactly once. The Times(0) for
            // the other key is needed because a NiceMock lets unexpected calls pass silently.
            EXPECT_CALL(*fake.viewer, setOptionKeyMode(c.tag == 1)).WillOnce(Return(c.accepted));
            EXPECT_CALL(*fake.viewer, setCommandKeyMode(_)).Times(0);
        } else {
            EXPECT_CALL(*fake.viewer, setCommandKeyMode(c.tag == 1)).WillOnce(Return(c.accepted));
            EXPECT_CALL(*fake.viewer, setOptionKeyMode(_)).Times(0);
        }
        KeyboardSelectionViewController page(fake.viewer);
        auto* popup = test::control<QComboBox>(page.view(), c.popup);
        test::pickTag(popup, c.tag);
        // Read before the action runs: a refusal moves the popup off this title, yet the message
        // has to name the choice that was refused.
        const std::string title = popup->currentText().toStdString();
        if (c.accepted) {
            EXPECT_CALL(*fake.viewer, showInfoNotification(_, _)).Times(0);
        } else {
            EXPECT_CALL(*fake.viewer, showInfoNotification("ERROR", ::testing::EndsWith(" key selection to " + title)));
        }
        option ? page.onPopupOptionKeySelection() : page.onPopupCommandKeySelection();

        if (c.accepted) {
            ASSERT_EQ(fake.reported.size(), 1u);
            EXPECT_EQ(fake.reported[0].kind(), c.kind);
            EXPECT_EQ(fake.reported[0].boolValue(), c.tag == 1);
            EXPECT_EQ(popup->currentData().toInt(), c.tag);
        } else {
            EXPECT_TRUE(fake.reported.empty());
            // The popup goes to the other entry: a refused 1 ends at 0 and a refused 0 ends at 1.
            // The mock's state getters keep gmock's default false, so the second result cannot
            // come from reading them again.
            EXPECT_EQ(popup->currentData().toInt(), 1 - c.tag);
        }
    }
}

TEST(KeyboardSelectionViewControllerTests, PopupsAndSwitchShowTheViewersState) {
    test::FakeSettingsViewer fake;
    // The two mappings get different values, so a page that mixed up the popups would fail here.
    ON_CALL(*fake.viewer, isOptionToAltEnabled()).WillByDefault(Return(true));
    ON_CALL(*fake.viewer, isCommandToControlEnabled()).WillByDefault(Return(false));
    ON_CALL(*fake.viewer, isRelativeMouseModeActive()).WillByDefault(Return(true));
    KeyboardSelectionViewController page(fake.viewer);
    page.view()->show();
    EXPECT_EQ(test::control<QComboBox>(page.view(), "popupOptionKey")->currentData().toInt(), 1);
    EXPECT_EQ(test::control<QComboBox>(page.view(), "popupCommandKey")->currentData().toInt(), 0);
    EXPECT_TRUE(test::control<QCheckBox>(page.view(), "relativeMouseSwitch")->isChecked());
}

TEST(KeyboardSelectionViewControllerTests, AFailedRelativeMouseToggleLeavesTheSwitchAtTheModeInForce) {
    test::FakeSettingsViewer fake;
    ON_CALL(*fake.viewer, isRelativeMouseModeActive()).WillByDefault(Return(false));
    EXPECT_CALL(*fake.viewer, triggerRelativeMouseMode()).WillOnce(Return(ViewerCommandResult(false, "not available")));
    KeyboardSelectionViewController page(fake.viewer);
    auto* toggle = test::control<QCheckBox>(page.view(), "relativeMouseSwitch");
    // The switch is already on when the action runs. As the command fails and the viewer still
    // reports the mode as inactive, the page itself has to turn it off again.
    toggle->setChecked(true);
    page.relativeMouseSwitchToggled();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(fake.reported.empty());
}

} // namespace
} // namespace skyloom
