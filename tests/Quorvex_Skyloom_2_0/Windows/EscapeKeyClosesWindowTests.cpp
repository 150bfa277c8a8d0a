/*
 * Presses Escape in a focused control of the about, notices and settings windows and checks that
 * the window around it goes away, then that a start URL typed in the settings is stored all the
 * same. The key is sent to the control and not to the window, so a text field that kept Escape for
 * itself would fail its case. The settings are kept in a temporary folder.
 */
#include "Json/JsonConverterService.h"
#include "Pages/ClientOptionWindowController.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/TemporaryFolder.h"
#include "Utilities/UserDefaults.h"
#include "Windows/AboutAppWindowController.h"
#include "Windows/ThirdPartyNoticesWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace skyloom {
namespace {

// A window shown with the keyboard focus on one of its controls, as the user leaves it.
struct EscapeKeyWindowCase {
    const char* name;
    // Shows the window and returns the control that has the focus.
    std::function<QWidget*()> show;
};

TEST(EscapeKeyClosesWindowTests, EscapeInAnyControlClosesTheWindow) {
    test::TemporaryFolder folder;
    const auto storeFile = folder.file("UserDefaults.ini");
    auto settings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(), storeFile);
    AboutAppWindowController about(nullptr, "2.0.0");
    // No acknowledgement list is written to this folder, so the notices window has to open without
    // one.
    ThirdPartyNoticesWindowController notices{AcknowledgementsReader(folder.path().string() + "/")};
    ClientOptionWindowController options;
    options.configure(std::make_shared<test::FixedClientIdProvider>(), settings, nullptr, {});

    // The window is made first: its controls exist only once it is.
    const auto shown = [](QWidget* window, const std::function<QWidget*()>& control) {
        // The window is an argument and so exists before this body runs, while the control is
        // looked up only here. Passing the control itself would not do, because C++ leaves the
        // order in which two arguments are evaluated open.
        auto* focus = control();
        window->show();
        QApplication::setActiveWindow(window);
        focus->setFocus();
        return focus;
    };
    // Both about cases use the same window: the first Escape hides it and the second case shows it
    // again.
    const EscapeKeyWindowCase cases[] = {
        {"about, on the notices button",
         [&] {
             return shown(about.getWindow(), [&] { return about.btnThirdPartyNotices(); });
         }},
        {"about, in the agreement text",
         [&] {
             return shown(about.getWindow(), [&] { return about.eulaText(); });
         }},
        {"third-party notices, in the text",
         [&] {
             return shown(notices.getWindow(), [&] { return notices.txtThirdPartyNotices(); });
         }},
        {"settings, in the start URL field",
         [&] {
             options.showWindow();
             return shown(options.window(), [&] { return options.txtStartupURL(); });
         }},
    };
    for (const auto& testCase : cases) {
        auto* focus = testCase.show();
        // QWidget::window() climbs to the top-level widget, so the table needs to name only the
        // control.
        auto* window = focus->window();
        // A window that never appeared would pass the check for a hidden one below.
        ASSERT_TRUE(window->isVisible()) << testCase.name;
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << testCase.name;
    }
}

TEST(EscapeKeyClosesWindowTests, EscapeInTheSettingsKeepsTheStartUrlTypedSoFar) {
    test::TemporaryFolder folder;
    const auto storeFile = folder.file("UserDefaults.ini");
    auto settings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(), storeFile);
    ClientOptionWindowController options;
    options.configure(std::make_shared<test::FixedClientIdProvider>(), settings, nullptr, {});
    options.showWindow();
    QApplication::setActiveWindow(options.window());
    // Return is never pressed, so the text has to be stored without a confirming key.
    options.txtStartupURL()->setText("https://idp.example/login");
    options.txtStartupURL()->setFocus();

    QTest::keyClick(options.txtStartupURL(), Qt::Key_Escape);

    EXPECT_FALSE(options.window()->isVisible());
    // Read through a new UserDefaults on the same file, so a value held only in the field or the
    // settings service would not be found.
    EXPECT_EQ(UserDefaults(storeFile).stringValue("SavedStartUrl"), "https://idp.example/login");
}

} // namespace
} // namespace skyloom
