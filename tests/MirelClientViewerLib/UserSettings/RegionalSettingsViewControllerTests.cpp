/*
 * Checks how the regional page fills its three popups from the delegate and saves a change. A
 * changed choice sends locale, time zone and input method together; the save runs asynchronously,
 * so the tests poll isSaving() before they look at the result. Afterwards the popups show what the
 * delegate reports as current, whether the save worked or threw. The values are kept while the
 * page is hidden and read anew once the viewer has another configuration object.
 */
#include "UserSettings/RegionalSettingsViewController.h"

#include "MirelClientViewerLib/UserSettings/FakeSettingsViewer.h"
#include "TestSupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::Return;

std::vector<std::string> itemsOf(QComboBox* popup) {
    std::vector<std::string> items;
    for (int i = 0; i < popup->count(); ++i) {
        items.push_back(popup->itemText(i).toStdString());
    }
    return items;
}

// Wraps each value in a key and value pair. The popups show and send the second part, so the short
// keys never appear in the expectations.
std::shared_ptr<ViewerRegionalSettings> inEffect(const std::string& locale, const std::string& timezone,
                                                 const std::string& inputMethod) {
    return std::make_shared<ViewerRegionalSettings>(std::make_shared<RegionalSettingKeyValue>("l", locale),
                                                    std::make_shared<RegionalSettingKeyValue>("t", timezone),
                                                    std::make_shared<RegionalSettingKeyValue>("i", inputMethod));
}

// A session that allows regional settings, with three locales, time zones and input methods.
struct RegionalViewer : test::FakeSettingsViewer {
    RegionalViewer() {
        configuration->setRegionalSettingsAllowed(true);
        // The locales arrive unsorted and in mixed case, so a sorted popup cannot come from the
        // delegate's own order.
        ON_CALL(*delegate, onGetSupportedRegionalSettings()).WillByDefault([] {
            return std::make_shared<ViewerRegionalSettingsMetadata>(
                std::vector<std::string>{"français (France)", "English (US)", "Deutsch", "deutsch (Schweiz)"},
                std::vector<std::string>{"UTC", "Europe/Berlin", "America/New_York"},
                std::vector<std::string>{"US", "German", "French"});
        });
        // Reads current at each call, so a test can replace it later to change the session's
        // values. The lambda holds this, so the object must not be copied or moved while its mocks
        // are in use.
        ON_CALL(*delegate, onGetCurrentRegionalSettings()).WillByDefault([this] { return current; });
    }
    std::shared_ptr<ViewerRegionalSettings> current = inEffect("English (US)", "UTC", "US");
};

struct RegionalPage {
    // Shows the page at once, so that tests start with the popups filled. The fake is declared
    // before this object in each test and so outlives the page.
    explicit RegionalPage(RegionalViewer& fake) : page(fake.viewer) { page.view()->show(); }
    QComboBox* locale() { return test::control<QComboBox>(page.view(), "popupLocaleBtn"); }
    QComboBox* timezone() { return test::control<QComboBox>(page.view(), "popupTimeZoneBtn"); }
    QComboBox* inputMethod() { return test::control<QComboBox>(page.view(), "popupInputMethodBtn"); }
    RegionalSettingsViewController page;
};

TEST(RegionalSettingsViewControllerTests, ListsAreSortedByCodePointAndShowTheValuesInEffect) {
    RegionalViewer fake;
    RegionalPage page(fake);
    // Code points put capitals before small letters. A sort that ignored case would place "deutsch
    // (Schweiz)" ahead of "English (US)".
    EXPECT_EQ(itemsOf(page.locale()),
              (std::vector<std::string>{"Deutsch", "English (US)", "deutsch (Schweiz)", "français (France)"}));
    EXPECT_EQ(itemsOf(page.timezone()), (std::vector<std::string>{"America/New_York", "Europe/Berlin", "UTC"}));
    EXPECT_EQ(page.locale()->currentText(), "English (US)");
    EXPECT_EQ(page.timezone()->currentText(), "UTC");
    EXPECT_EQ(page.inputMethod()->currentText(), "US");
}

TEST(RegionalSettingsViewControllerTests, OnlyAChangedChoiceSendsAllThreeAndIsReadBackAfterwards) {
    RegionalViewer fake;
    RegionalPage page(fake);
    // Picking the value already in effect must not start a save, even though the action is called.
    EXPECT_CALL(*fake.delegate, onSaveRegionalSettingsAsync(_, _, _)).Times(0);
    test::pickTitle(page.locale(), "English (US)");
    page.page.onPopupLocaleBtnSelection();
    ::testing::Mock::VerifyAndClearExpectations(fake.delegate.get());

    // Atomic because the callback may run on another thread than the one that reads the flag.
    std::atomic<bool> sent{false};
    EXPECT_CALL(*fake.delegate, onSaveRegionalSettingsAsync("Deutsch", "UTC", "US")).WillOnce([&] {
        // The session takes the new value before the save returns, so the page finds Deutsch when
        // it reads the values back.
        fake.current = inEffect("Deutsch", "UTC", "US");
        sent = true;
    });
    test::pickTitle(page.locale(), "Deutsch");
    page.page.onPopupLocaleBtnSelection();
    // The popup is locked while a save runs. This has to be checked before the wait, since the end
    // of the save enables it again.
    EXPECT_FALSE(page.locale()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !page.page.isSaving(); }));
    EXPECT_TRUE(sent);
    EXPECT_TRUE(page.locale()->isEnabled());
    EXPECT_EQ(page.locale()->currentText(), "Deutsch");

    // What was saved is now the value in effect: picking it again sends nothing.
    EXPECT_CALL(*fake.delegate, onSaveRegionalSettingsAsync(_, _, _)).Times(0);
    page.page.onPopupLocaleBtnSelection();
}

TEST(RegionalSettingsViewControllerTests, AFailedSaveShowsOneErrorCardAndReturnsToTheValuesInEffect) {
    RegionalViewer fake;
    RegionalPage page(fake);
    EXPECT_CALL(*fake.delegate, onSaveRegionalSettingsAsync(_, _, _))
        .WillOnce([](const std::string&, const std::string&, const std::string&) {
            // The exception is how the delegate reports a failure. The page has to catch it and
            // turn it into a single notification.
            throw std::runtime_error("instance said no");
        });
    EXPECT_CALL(*fake.viewer, showInfoNotification("Error", "Failed to update regional settings for the session."))
        .Times(1);
    test::pickTitle(page.timezone(), "Europe/Berlin");
    page.page.onPopupTimeZoneBtnSelection();
    ASSERT_TRUE(test::waitUntil([&] { return !page.page.isSaving(); }));
    // The fake's current values were not touched by the failed save, so reading them back replaces
    // Europe/Berlin with UTC.
    EXPECT_EQ(page.timezone()->currentText(), "UTC");
    EXPECT_TRUE(page.timezone()->isEnabled());
}

TEST(RegionalSettingsViewControllerTests, NothingIsSentWhenTheSessionDoesNotAllowRegionalSettings) {
    RegionalViewer fake;
    fake.configuration->setRegionalSettingsAllowed(false);
    RegionalPage page(fake);
    EXPECT_FALSE(page.locale()->isEnabled());
    EXPECT_CALL(*fake.delegate, onSaveRegionalSettingsAsync(_, _, _)).Times(0);
    // Code can still change the index of a disabled popup, so the action itself has to refuse the
    // choice and put the value in effect back.
    test::pickTitle(page.locale(), "Deutsch");
    page.page.onPopupLocaleBtnSelection();
    EXPECT_FALSE(page.page.isSaving());
    EXPECT_EQ(page.locale()->currentText(), "English (US)");
}

TEST(RegionalSettingsViewControllerTests, ANewSessionIsReadAgain) {
    RegionalViewer fake;
    RegionalPage page(fake);
    page.page.view()->hide();
    fake.current = inEffect("Deutsch", "Europe/Berlin", "German");
    page.page.view()->show();
    // Hiding and showing under the same configuration object does not read the values again, so
    // the popup keeps English (US) although current has changed.
    EXPECT_EQ(page.locale()->currentText(), "English (US)");

    page.page.view()->hide();
    // A copy with the same content under a new pointer stands for a new session. The allowed flag
    // is copied too, so the popups stay usable.
    fake.configuration = std::make_shared<ViewerConfiguration>(*fake.configuration);
    page.page.view()->show();
    EXPECT_EQ(page.locale()->currentText(), "Deutsch");
    EXPECT_EQ(page.timezone()->currentText(), "Europe/Berlin");
}

} // namespace
} // namespace skyloom
