/*
 * Drives the display page through its real widgets and a mocked viewer, and checks both
 * directions: viewer state that has to appear in the controls, and changes in the controls that
 * have to reach the viewer. A test programs the viewer's answers, builds and shows the page, sets
 * a control and then calls the page's action method itself. The outcome is read from the controls
 * and from the settings recorded by the fake, so a refused change must leave both as they were.
 * Each loop pass builds a new fake and page, which keeps recorded settings and expected call
 * counts apart.
 */
#include "UserSettings/DisplaySettingsViewController.h"

#include "MirelClientViewerLib/UserSettings/FakeSettingsViewer.h"

#include <QCheckBox>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::Return;

// The list offered by the mocked viewer. Positions and tags agree, with automatic() at tag 0, so
// offered()[3] is the 1280 x 720 entry with tag 3.
std::vector<ViewerDisplayResolution> offered() {
    return {ViewerDisplayResolution::automatic(), ViewerDisplayResolution("800 x 600", 1, ViewerSize{800, 600}),
            ViewerDisplayResolution("1024 x 768", 2, ViewerSize{1024, 768}),
            ViewerDisplayResolution("1280 x 720", 3, ViewerSize{1280, 720})};
}

TEST(DisplaySettingsViewControllerTests, ShowsTheViewersListSelectionModeAndHighDpiState) {
    struct Case {
        // True is best quality and false is best responsiveness. Empty means that the viewer
        // reports no mode, and then neither radio button may be checked.
        std::optional<bool> mode;
        bool responsivenessOn;
        bool qualityOn;
        bool highDpiFeature;
    };
    const Case cases[] = {{true, false, true, true}, {false, true, false, false}, {std::nullopt, false, false, true}};
    for (const auto& c : cases) {
        test::FakeSettingsViewer fake;
        fake.configuration->setHighDpiModeFeature(c.highDpiFeature);
        ON_CALL(*fake.viewer, getDisplayMode()).WillByDefault(Return(c.mode));
        ON_CALL(*fake.viewer, getSupportedDisplayResolutions()).WillByDefault(Return(offered()));
        ON_CALL(*fake.viewer, getCurrentDisplayResolution()).WillByDefault(Return(offered()[3]));
        // High DPI mode is on in every pass, so the visibility of the box can only follow the
        // configuration's feature flag: in the second case it has to be hidden although the mode
        // is on.
        ON_CALL(*fake.viewer, isHighDpiModeEnabled()).WillByDefault(Return(true));
        DisplaySettingsViewController page(fake.viewer);
        // isVisible() is true only for a widget whose parents are shown too, so without this call
        // the high DPI box would count as invisible in every case.
        page.view()->show();
        EXPECT_EQ(test::control<QRadioButton>(page.view(), "bestResponsivenessRadioButton")->isChecked(),
                  c.responsivenessOn);
        EXPECT_EQ(test::control<QRadioButton>(page.view(), "bestQualityRadioButton")->isChecked(), c.qualityOn);
        auto* popup = test::control<QComboBox>(page.view(), "displayResolutionPopup");
        ASSERT_EQ(popup->count(), 4);
        EXPECT_EQ(popup->itemText(0), "Adapt automatically");
        EXPECT_EQ(popup->currentText(), "1280 x 720");
        EXPECT_EQ(test::control<QWidget>(page.view(), "highDpiModeBox")->isVisible(), c.highDpiFeature);
    }
}

TEST(DisplaySettingsViewControllerTests, AModeTheSessionTookIsRememberedARefusedOneIsUndoneAndNotStored) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        test::FakeSettingsViewer fake;
        ON_CALL(*fake.viewer, getDisplayMode()).WillByDefault(Return(std::optional<bool>(false)));
        DisplaySettingsViewController page(fake.viewer);
        page.view()->show();
        auto* quality = test::control<QRadioButton>(page.view(), "bestQualityRadioButton");
        auto* responsiveness = test::control<QRadioButton>(page.view(), "bestResponsivenessRadioButton");
        // The setter returns nothing, so a refusal shows only in what getDisplayMode() reports
        // afterwards: true if accepted, still false if not. The newest ON_CALL wins over the one
        // set before the page was built.
        EXPECT_CALL(*fake.viewer, setDisplayMode(true)).WillOnce([&fake, accepted](bool) {
            ON_CALL(*fake.viewer, getDisplayMode()).WillByDefault(Return(std::optional<bool>(accepted)));
        });
        EXPECT_CALL(*fake.viewer, showInfoNotification("ERROR", "Failed to set display mode to best quality"))
            .Times(accepted ? 0 : 1);
        // setDisplayMode(true) is expected exactly once over this line and the next, so checking
        // the button must not send the mode in addition to the action.
        quality->setChecked(true);
        page.onBestQualityRadioButtonSelection();

        EXPECT_EQ(quality->isChecked(), accepted);
        EXPECT_EQ(responsiveness->isChecked(), !accepted);
        if (accepted) {
            ASSERT_EQ(fake.reported.size(), 1u);
            EXPECT_EQ(fake.reported[0].kind(), ViewerUserSetting::Kind::displayStreamingMode);
            EXPECT_EQ(fake.reported[0].textValue(), "BestQuality");
        } else {
            EXPECT_TRUE(fake.reported.empty());
        }
    }
}

TEST(DisplaySettingsViewControllerTests, AResolutionIsRememberedOnlyWhenTheSessionCouldBeAskedForIt) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        test::FakeSettingsViewer fake;
        ON_CALL(*fake.viewer, getSupportedDisplayResolutions()).WillByDefault(Return(offered()));
        // The viewer keeps reporting tag 0 even after it accepts tag 2, so a success can be seen
        // only in the recorded setting and in the page's own selectedResolution().
        ON_CALL(*fake.viewer, getCurrentDisplayResolution()).WillByDefault(Return(offered()[0]));
        // Translates the title alone. The message falls through to the fake's English default,
        // which is why the notification expected below mixes both languages.
        ON_CALL(*fake.delegate, onTranslationRequest(ViewerTranslateType::label, "Error", "Error"))
            .WillByDefault(Return("Fehler"));
        DisplaySettingsViewController page(fake.viewer);
        page.view()->show();
        auto* popup = test::control<QComboBox>(page.view(), "displayResolutionPopup");
        EXPECT_CALL(*fake.viewer, updateStreamingViewSize(::testing::Property(&ViewerDisplayResolution::tag, 2)))
            .WillOnce(Return(accepted));
        EXPECT_CALL(*fake.viewer, showInfoNotification("Fehler", "Failed to update display resolution."))
            .Times(accepted ? 0 : 1);
        test::pickTag(popup, 2);
        page.onDisplayResolutionPopupSelection();

        if (accepted) {
            ASSERT_EQ(fake.reported.size(), 1u);
            EXPECT_EQ(fake.reported[0].resolutionValue().name(), "1024 x 768");
            ASSERT_TRUE(page.selectedResolution());
            EXPECT_EQ(page.selectedResolution()->tag(), 2);
        } else {
            // A refusal stores nothing and leaves the page without a selection of its own, so the
            // popup goes from tag 2 back to tag 0, the resolution still in force.
            EXPECT_TRUE(fake.reported.empty());
            EXPECT_FALSE(page.selectedResolution());
            EXPECT_EQ(popup->currentData().toInt(), 0);
        }
    }
}

TEST(DisplaySettingsViewControllerTests, HighDpiSwitchShowsTheModeInForceAndRelaysOutOnlyOnAChange) {
    for (const bool featureOn : {true, false}) {
        SCOPED_TRACE(featureOn);
        test::FakeSettingsViewer fake;
        fake.configuration->setHighDpiModeFeature(true);
        // The mode in force. The viewer's actions hold it by reference, so it is declared before
        // the page and outlives it.
        bool flag = false;
        ON_CALL(*fake.viewer, isHighDpiModeEnabled()).WillByDefault([&flag] { return flag; });
        ON_CALL(*fake.viewer, setIsHighDpiModeEnabled(_)).WillByDefault([&flag, featureOn](bool on) {
            if (featureOn) {
                flag = on;
            }
        });
        ON_CALL(*fake.viewer, getCurrentDisplayResolution())
            .WillByDefault(Return(ViewerDisplayResolution::automatic()));
        // The stream size is sent again only if the mode really changed: once when the flag goes
        // from false to true, not at all when the setter ignores the request and the flag stays
        // false.
        EXPECT_CALL(*fake.viewer, updateStreamingViewSize(_)).Times(featureOn ? 1 : 0);
        DisplaySettingsViewController page(fake.viewer);
        page.view()->show();
        auto* toggle = test::control<QCheckBox>(page.view(), "highDpiModeSwitch");
        toggle->setChecked(true);
        page.highDpiModeSwitchToggled();
        EXPECT_EQ(toggle->isChecked(), featureOn);
        // The switch acts through the viewer's setter alone; no user setting is recorded, whether
        // the mode changed or not.
        EXPECT_TRUE(fake.reported.empty());
    }
}

} // namespace
} // namespace skyloom
