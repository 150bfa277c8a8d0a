/*
 * Hands strings that look like markup to windows and views in the way such text reaches them, and
 * checks that the characters themselves are shown. Qt labels, message boxes and tool tips decide
 * by default from the text whether it is rich text, so a place that shows outside text has to rule
 * that out. Labels and the message box are checked for the plain format. A tool tip has no such
 * setting, so its text is compared as the user would see it.
 */
#include "Json/JsonConverterService.h"
#include "Menus/MenuActionHandler.h"
#include "Pages/Catalog/AppItemView.h"
#include "Pages/FleetLoginViewController.h"
#include "Quorvex_Skyloom_2_0/Menus/MenuTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Pages/PageFixture.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/ToolTipText.h"
#include "TestSupport/WaitUntil.h"
#include "UpdateAlert.h"
#include "Views/StreamingTransitionView.h"
#include "Windows/SwitchUserWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <functional>
#include <stdexcept>

namespace skyloom {
namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;

// Text from the portal, the instance or a file name that looks like markup.
const std::string kOutsideTexts[] = {
    R"(<img src="https://tracker.example/pixel.png">)",
    "<b>Q3</b> & <i>notes</i>.txt",
};

// Finds a box that the test has no pointer to, because the menu handler makes it. The result is
// null while none is showing, which lets a caller wait for one, and boxes already closed are
// passed over.
QMessageBox* shownMessageBox() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// The error page in its main window; every other window made on its own.
class OutsideTextShownPlainTest : public test::PageFixture {
protected:
    using LogonResult = std::optional<quasel::LogonResultMessage>;

    OutsideTextShownPlainTest() {
        // The mock returns the exception's own text, so a sample string that is thrown arrives in
        // the window unaltered.
        ON_CALL(*fWith.clientManager, getLocalizedErrorMessage(_)).WillByDefault([](const std::exception& error) {
            return std::string(error.what());
        });
    }

    // The user name goes in through the signed-in context and not straight into the label, so the
    // form has to fetch it as it does in use. Each call makes a new form that takes nothing over
    // from the last one.
    std::shared_ptr<FleetLoginViewController> fleetForm(const std::string& userName) {
        test::signIn(*fWith.context, userName);
        auto form = std::make_shared<FleetLoginViewController>(fWith.clientManager, fWith.context);
        form->setNavParams({NavParam("userLoginType", UserLoginType::Password)});
        form->view()->show();
        return form;
    }

    SwitchUserWindowController fSwitchUser{std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(),
        fWith.storeFile)};
};

TEST_F(OutsideTextShownPlainTest, LabelsShowOutsideTextAsItIs) {
    struct Case {
        const char* name;
        // Hands the text to the window the way it arrives and returns the label that shows it.
        std::function<QLabel*(const std::string&)> show;
    };
    // These live outside the table because a row returns a pointer to a label inside one of them.
    // The label is read after the row has returned, so its owner has to last until then. The next
    // run of the same row replaces the form or the alert.
    std::shared_ptr<FleetLoginViewController> form;
    AppItemView tile;
    std::unique_ptr<softwareupdate::UpdateAlert> update;
    StreamingTransitionView transition;
    const Case cases[] = {
        {"error page title",
         [this](const std::string& text) {
             fNavigator->navigate(
                 "/error-page",
                 {NavParam("errorModel", std::make_shared<ErrorViewModel>(text, "x", ReturnAction::navigateHome))});
             return fErrorPage->lblErrorTitle();
         }},
        {"error page description (the portal's error text)",
         [this](const std::string& text) {
             fNavigator->navigate(
                 "/error-page",
                 {NavParam("errorModel", std::make_shared<ErrorViewModel>("x", text, ReturnAction::navigateHome))});
             return fErrorPage->lblErrorDescription();
         }},
        {"error page codes",
         [this](const std::string& text) {
             auto model = std::make_shared<ErrorViewModel>("x", "x", ReturnAction::navigateHome);
             model->errorCode = text;
             fNavigator->navigate("/error-page", {NavParam("errorModel", model)});
             return fErrorPage->lblErrorCode();
         }},
        {"application tile name (the portal's catalog)",
         [&tile](const std::string& text) {
             tile.setName(QString::fromStdString(text));
             return tile.lblAppDisplayName();
         }},
        {"fleet logon user name (the portal's request)",
         [this, &form](const std::string& text) {
             form = fleetForm(text);
             return form->usernameTextField();
         }},
        {"fleet logon error (the failure's text)",
         [this, &form](const std::string& text) {
             // The text is captured by value, since the mock keeps this action after the row has
             // returned.
             ON_CALL(*fWith.clientManager, logon(_, _, _)).WillByDefault([text](auto&&...) -> LogonResult {
                 throw std::runtime_error(text);
             });
             // An ordinary name is used here, so the sample string can come only from the failed
             // logon.
             form = fleetForm("ana");
             form->passwordField()->setText(QStringLiteral("pw"));
             form->onLoginPressed();
             // The logon does not finish within the call that starts it. Reading the field earlier
             // could find it still without the error.
             EXPECT_TRUE(test::waitUntil([&form] { return !form->isLogonPending(); }));
             return form->errorField();
         }},
        {"update alert version (the feed's text)",
         [&update](const std::string& text) {
             softwareupdate::AppcastItem item{"9.9.9", text, "", std::nullopt, std::nullopt};
             update = std::make_unique<softwareupdate::UpdateAlert>(item, "1.0.0", softwareupdate::HttpsFetcher(),
                                                                    [](softwareupdate::UpdateChoice) {});
             return update->versionLabel();
         }},
        {"streaming transition status (the user name the portal hands over)",
         [&transition](const std::string& text) {
             // The sample follows fixed words here, so the label holds more than the sample
             // itself.
             transition.updateTransitionText(QStringLiteral("Connecting as ") + QString::fromStdString(text), true);
             return transition.txtTransitionStatus();
         }},
        {"user-switch error (the instance's text)",
         [this](const std::string& text) {
             fSwitchUser.configure(fWith.clientManager, {});
             fSwitchUser.show();
             fSwitchUser.showError(text, UserType::Directory);
             return fSwitchUser.directoryUserErrorField();
         }},
    };
    for (const auto& text : kOutsideTexts) {
        const auto expected = QString::fromStdString(text);
        for (const auto& testCase : cases) {
            const QLabel* label = testCase.show(text);
            ASSERT_NE(label, nullptr) << testCase.name;
            // Checked apart from the text, because text() returns the same string whether the
            // label draws it as plain or rich text.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << testCase.name << ": " << text;
            // A tile cuts a long name short over two lines.
            auto shown = label->text();
            // Undoes what the tile does to a long name: a line break becomes a space again, and
            // the ellipsis character is dropped.
            shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QChar(0x2026));
            // The first test covers a label with the whole sample, perhaps after other words as in
            // "Connecting as". The second covers a tile that shows only the beginning of a long
            // name.
            EXPECT_TRUE(shown.contains(expected) || expected.startsWith(shown))
                << testCase.name << ": " << label->text().toStdString();
        }
    }
}

TEST_F(OutsideTextShownPlainTest, ToolTipsShowOutsideTextAsItIs) {
    AppItemView tile;
    for (const auto& text : kOutsideTexts) {
        // Long enough to be cut short on the tile, so the whole name is in the tool tip.
        const auto name = QString::fromStdString(text + " of the quarterly planning workbook for the sales team");
        tile.setName(name);
        ASSERT_FALSE(tile.toolTip().isEmpty()) << text;
        // The tip has to give the full name with its markup as visible characters, not just the
        // part that the tile cuts off.
        EXPECT_EQ(test::toolTipAsShown(tile.toolTip()), name);

        fSwitchUser.configure(fWith.clientManager, {});
        fSwitchUser.show();
        // An administrator's error goes to the local user's field, whereas the label table uses
        // the directory user's field, so both are covered between the two tests.
        fSwitchUser.showError(text, UserType::Administrator);
        EXPECT_EQ(test::toolTipAsShown(fSwitchUser.localUserErrorField()->toolTip()), QString::fromStdString(text));
    }
}

TEST_F(OutsideTextShownPlainTest, ASwitchUserFailureBoxShowsTheInstancesTextAsItIs) {
    // NiceMock keeps quiet about calls without an expectation, so the handler may ask the mock for
    // other things as well.
    const auto clientManager = std::make_shared<NiceMock<test::MockClientManager>>();
    ON_CALL(*clientManager, getLocalizedErrorMessage(_)).WillByDefault([](const std::exception& error) {
        return std::string(error.what());
    });
    const std::string reason = kOutsideTexts[0];
    ON_CALL(*clientManager, switchUser()).WillByDefault([&reason] {
        quasel::SwitchUserMessage refused;
        refused.success = false;
        // In Thrift a __set_ function also marks the field as present, which a plain assignment
        // would not do. The error is set first, and then its message inside the stored copy.
        refused.__set_error(quasel::MessageError());
        refused.error.__set_message(reason);
        return std::optional(refused);
    });
    const auto handler = std::make_shared<MenuActionHandler>();
    handler->configure(nullptr, clientManager);

    handler->handleAction(MenuAction("switch-user", 0));

    // The box may appear only after handleAction has returned, so the test waits for it before it
    // looks.
    ASSERT_TRUE(test::waitUntil([] { return shownMessageBox() != nullptr; }));
    auto* box = shownMessageBox();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text().toStdString(), reason);
    // Nobody is there to dismiss the box, and one left open would be found by a later search for a
    // shown box.
    box->close();
}

} // namespace
} // namespace skyloom
