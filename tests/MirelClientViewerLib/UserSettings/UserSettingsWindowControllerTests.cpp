/*
 * Checks the settings window from the making of its pages to its display: makePages() builds the
 * page list, configure() hands it to the window and its sidebar, and only then can showWindow()
 * succeed. Pages are addressed by tag; with all six in place, a button's position equals its tag,
 * and the tests rely on that when they index buttons(). A hidden page keeps its button, so
 * positions do not shift. The later tests cover keyboard focus, palette changes and refreshes,
 * which depend on what is selected and visible.
 */
#include "UserSettings/UserSettingsWindowController.h"

#include "MirelClientViewerLib/UserSettings/FakeSettingsViewer.h"
#include "TestSupport/WaitUntil.h"
#include "UserSettings/IKeyboardSelectionViewController.h"
#include "UserSettings/SidebarViewController.h"
#include "UserSettings/UserSettingsPages.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::Return;

// Tests isHidden() and not isVisible(), because the buttons of a window that has not been shown
// are not visible even when nobody hid them.
std::vector<int> tagsOf(const std::vector<QPushButton*>& buttons, bool visibleOnly) {
    std::vector<int> tags;
    for (auto* button : buttons) {
        if (!visibleOnly || !button->isHidden()) {
            tags.push_back(button->property("sidebarTag").toInt());
        }
    }
    return tags;
}

TEST(UserSettingsWindowControllerTests, AViewerWithoutDelegateGivesNoButtonsAndNoPage) {
    test::FakeSettingsViewer fake;
    ON_CALL(*fake.viewer, mirelViewerDelegate()).WillByDefault(Return(nullptr));
    UserSettingsWindowController window;
    auto pages = user_settings_pages::makePages(fake.viewer);
    EXPECT_TRUE(pages.empty());
    // An empty page list is a valid argument. It has to give a sidebar without buttons and a null
    // current page.
    window.configure(fake.viewer, std::move(pages));
    EXPECT_TRUE(window.sidebarViewController()->buttons().empty());
    EXPECT_EQ(window.sidebarViewController()->currentContentViewController(), nullptr);
}

TEST(UserSettingsWindowControllerTests, PagesCarryTranslatedTitlesInTheirOrder) {
    test::FakeSettingsViewer fake;
    fake.configuration->setRegionalSettingsAllowed(true);
    // Matches this key and default text only. Other titles fall through to the fake's general
    // rule, which returns the English default.
    ON_CALL(*fake.delegate,
            onTranslationRequest(ViewerTranslateType::label, "UserSettings_Language", "Language & Region"))
        .WillByDefault(Return("Sprache & Region"));
    const auto pages = user_settings_pages::makePages(fake.viewer);
    std::vector<std::pair<SidebarButtonTag, std::string>> seen;
    for (const auto& page : pages) {
        seen.emplace_back(page->tag, page->title);
        // The language page depends on the configuration. With regional settings allowed, it must
        // not be hidden either.
        EXPECT_FALSE(page->isHidden);
    }
    const std::vector<std::pair<SidebarButtonTag, std::string>> expected{
        {SidebarButtonTag::general, "General"},           {SidebarButtonTag::display, "Display"},
        {SidebarButtonTag::language, "Sprache & Region"}, {SidebarButtonTag::audioVideo, "Audio & Video"},
        {SidebarButtonTag::keyboard, "Keyboard"},         {SidebarButtonTag::accessibility, "Accessibility"}};
    EXPECT_EQ(seen, expected);
}

TEST(UserSettingsWindowControllerTests, HiddenLanguagePageKeepsTheOrderAndCannotStaySelected) {
    test::FakeSettingsViewer fake;
    fake.configuration->setRegionalSettingsAllowed(false);
    UserSettingsWindowController window;
    window.configure(fake.viewer, user_settings_pages::makePages(fake.viewer));
    auto* sidebar = window.sidebarViewController();
    // The language button exists although it is hidden: tag 2 is missing from the visible list
    // only.
    EXPECT_EQ(tagsOf(sidebar->buttons(), false), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(tagsOf(sidebar->buttons(), true), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(sidebar->selectedButtonTag(), 0);

    // The argument says whether to hide the page, so false brings tag 2 back between 1 and 3. The
    // configuration still disallows regional settings here, so the argument decides.
    window.refreshRegionalSettings(false);
    EXPECT_EQ(tagsOf(sidebar->buttons(), true), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    sidebar->selectButton(2);
    const auto language = sidebar->configuration(SidebarButtonTag::language)->viewController;
    EXPECT_EQ(sidebar->currentContentViewController(), language);

    // Hiding the page that is being shown must not leave it on screen. The selection moves from
    // tag 2 to the general page at tag 0, and its button becomes the checked one.
    window.refreshRegionalSettings(true);
    EXPECT_EQ(sidebar->selectedButtonTag(), 0);
    EXPECT_EQ(sidebar->currentContentViewController(),
              sidebar->configuration(SidebarButtonTag::general)->viewController);
    EXPECT_TRUE(sidebar->buttons()[2]->isHidden());
    EXPECT_TRUE(sidebar->buttons()[0]->isChecked());
}

TEST(UserSettingsWindowControllerTests, PagesAreFoundByTagNotByTitle) {
    test::FakeSettingsViewer fake;
    // Two titles alike but for case and blanks must still reach two different pages.
    ON_CALL(*fake.delegate, onTranslationRequest(_, "UserSettings_Keyboard", _)).WillByDefault(Return(" display "));
    UserSettingsWindowController window;
    window.configure(fake.viewer, user_settings_pages::makePages(fake.viewer));
    auto* sidebar = window.sidebarViewController();
    sidebar->buttons()[4]->click();
    // The selection may change only after click() has returned, so it is awaited.
    EXPECT_TRUE(test::waitUntil([&] { return sidebar->selectedButtonTag() == 4; }));
    // The interface of the page shown proves that the keyboard page was reached; its title would
    // not tell it from the display page.
    EXPECT_NE(dynamic_cast<IKeyboardSelectionViewController*>(sidebar->currentContentViewController().get()), nullptr);
}

// The settings window shown over a streaming window, its keyboard on the list of pages.
class SettingsSidebarKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ON_CALL(*fake.viewer, getStreamingWindow()).WillByDefault(Return(&streaming));
        streaming.show();
        window.configure(fake.viewer, user_settings_pages::makePages(fake.viewer));
        // A failed assertion in SetUp() keeps the test body from running, so the tests can count
        // on a window that is shown and active.
        ASSERT_TRUE(window.showWindow(ViewerSize{705, 520}));
        // Qt reports no focus widget while none of the application's windows is active, and
        // showsWithFocus() depends on one.
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == window.window(); }));
    }

    SidebarViewController* sidebar() { return window.sidebarViewController(); }
    // Uses the tag as an index, which holds while all six pages are configured in tag order. There
    // is no range check.
    QPushButton* button(int tag) { return sidebar()->buttons()[static_cast<std::size_t>(tag)]; }
    QWidget* pageOf(int tag) {
        return sidebar()->configuration(static_cast<SidebarButtonTag>(tag))->viewController->view();
    }
    // The page of that entry shows, and the focus ring is on that entry.
    bool showsWithFocus(int tag) {
        // The tag alone is not enough: it could match while another page still shows or the focus
        // sits elsewhere.
        return sidebar()->selectedButtonTag() == tag && pageOf(tag)->isVisible() &&
               QApplication::focusWidget() == button(tag);
    }

    test::FakeSettingsViewer fake;
    // Members are destroyed in reverse order: the settings window goes before the streaming window
    // it was placed over, and the viewer that hands out this address goes last.
    QWidget streaming;
    UserSettingsWindowController window;
};

TEST_F(SettingsSidebarKeyboard, ReturnEnterAndSpaceOpenTheFocusedEntrysPage) {
    // The general page is open at the start and every row names another page than the row before,
    // so a key press that did nothing could not pass.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Return, 3}, {Qt::Key_Enter, 1}, {Qt::Key_Space, 4}};
    for (const auto& [key, tag] : keys) {
        SCOPED_TRACE(tag);
        // Moves the focus only. Opening the page is left to the key press that follows.
        button(tag)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button(tag), key);
        // C++17 does not let a lambda capture a structured binding, so the tag is copied into
        // entry.
        EXPECT_TRUE(test::waitUntil([&, entry = tag] { return showsWithFocus(entry); }));
        EXPECT_TRUE(button(tag)->isChecked());
    }
}

// A click on another entry, or a page the window selects, takes the focus ring along when the keyboard is on the
// list.
TEST_F(SettingsSidebarKeyboard, TheFocusRingFollowsThePageThatShows) {
    button(1)->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(button(3), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return showsWithFocus(3); }));

    // Unlike the click above, selectButton() has to take effect before it returns, so the result
    // is checked without waiting.
    sidebar()->selectButton(4);
    EXPECT_TRUE(showsWithFocus(4));
}

TEST(UserSettingsWindowControllerTests, ShowsOnlyOnceConfiguredAndAboveTheStreamingWindow) {
    test::FakeSettingsViewer fake;
    UserSettingsWindowController window;
    // Before configure() there is nothing to show, so the call has to return false and leave the
    // window closed.
    EXPECT_FALSE(window.showWindow(ViewerSize{705, 520}));
    EXPECT_FALSE(window.window()->isVisible());

    QWidget streaming;
    streaming.show();
    ON_CALL(*fake.viewer, getStreamingWindow()).WillByDefault(Return(&streaming));
    // Set before configure() and showWindow(), so the two together must ask for centering exactly
    // once, with this window.
    EXPECT_CALL(*fake.viewer, centerOnStreamingWindow(window.window(), false));
    window.configure(fake.viewer, user_settings_pages::makePages(fake.viewer));
    EXPECT_TRUE(window.showWindow(ViewerSize{705, 520}));
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_EQ(window.window()->size(), QSize(705, 520));
    // A widget has a window handle only once its native window exists, which is why the streaming
    // window was shown first. The transient parent is what keeps the settings above it.
    EXPECT_EQ(window.window()->windowHandle()->transientParent(), streaming.windowHandle());
    window.close();
    EXPECT_FALSE(window.window()->isVisible());
}

TEST(UserSettingsWindowControllerTests, APaletteChangeRebuildsTheButtonsAndKeepsTheSelectedPage) {
    test::FakeSettingsViewer fake;
    UserSettingsWindowController window;
    window.configure(fake.viewer, user_settings_pages::makePages(fake.viewer));
    auto* sidebar = window.sidebarViewController();
    sidebar->selectButton(3);
    const auto page = sidebar->currentContentViewController();

    QPalette dark = sidebar->palette();
    dark.setColor(QPalette::Window, QColor("#202020"));
    // Qt delivers the palette change inside this call, so the buttons are already rebuilt on the
    // next line.
    sidebar->setPalette(dark);
    // Fetched only after the change, because pointers taken earlier may belong to buttons that the
    // rebuild has deleted.
    const auto buttons = sidebar->buttons();
    ASSERT_EQ(buttons.size(), 6u);
    EXPECT_EQ(sidebar->currentContentViewController(), page);
    EXPECT_TRUE(buttons[3]->isChecked());
    // Unselected text is white on the dark sidebar; the selected button stays black on its light fill.
    EXPECT_TRUE(buttons[0]->styleSheet().contains("color: #ffffff"));
    EXPECT_TRUE(buttons[3]->styleSheet().contains("color: #000000"));
}

TEST(UserSettingsWindowControllerTests, RefreshesReachOnlyAVisiblePage) {
    test::FakeSettingsViewer fake;
    UserSettingsWindowController window;
    window.configure(fake.viewer, user_settings_pages::makePages(fake.viewer));
    // The keyboard page is neither selected nor shown here, so the refresh must not even ask the
    // viewer for the mode.
    EXPECT_CALL(*fake.viewer, isRelativeMouseModeActive()).Times(0);
    window.refreshKeyboardSettings();
    ::testing::Mock::VerifyAndClearExpectations(fake.viewer.get());

    ON_CALL(*fake.viewer, getStreamingWindow()).WillByDefault(Return(nullptr));
    // Tag 4 is the keyboard page. It has to be selected and its window shown before a refresh may
    // reach it.
    window.sidebarViewController()->selectButton(4);
    window.showWindow(ViewerSize{705, 520});
    // Set after the window is shown, as showing the page may read the mode too. The single
    // expected read then belongs to the refresh.
    EXPECT_CALL(*fake.viewer, isRelativeMouseModeActive()).WillOnce(Return(true));
    window.refreshKeyboardSettings();
}

} // namespace
} // namespace skyloom
