#pragma once

#include "Json/JsonConverterService.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/TemporaryFolder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::test {

// The settings service of a signed-in user, storing in the folder's user defaults.
inline std::shared_ptr<SkyloomSettingsService> signedInUserSettings(const TemporaryFolder& folder) {
    auto signedInUser = std::make_shared<SkyloomUserSettingCategoryProvider>();
    signedInUser->configure(std::make_shared<const SkyloomUserSettingCategory>("123456789012", "stack-a", "alice"));
    return std::make_shared<SkyloomSettingsService>(std::make_shared<JsonConverterService>(), signedInUser,
                                                    folder.file("UserDefaults.ini"));
}

// A logon form the instance may send, and the logon window and transition text it must lead to.
struct LogonFormCase {
    std::optional<bool> password;
    std::optional<bool> smartCard;
    std::optional<std::vector<std::string>> users;
    bool imageBuilder;
    std::string window;
    const char* transitionKey;
};

inline std::vector<LogonFormCase> logonFormCases() {
    return {
        {std::nullopt, std::nullopt, std::nullopt, false, "window.showLogonWindow(Password, [])",
         "FleetLoginTransitionMessage"},
        {false, false, std::vector<std::string>{"bob"}, false, "window.showLogonWindow(Password, [bob])",
         "FleetLoginTransitionMessage"},
        {true, false, std::nullopt, false, "window.showLogonWindow(Password, [])", "FleetLoginTransitionMessage"},
        {false, true, std::nullopt, false, "window.showLogonWindow(Smartcard, [])", "FleetLoginTransitionMessage"},
        {true, true, std::nullopt, false, "window.showLogonWindow(PasswordAndSmartcard, [])",
         "FleetLoginTransitionMessage"},
        {true, std::nullopt, std::vector<std::string>{"Administrator", "Tester"}, true,
         "window.showLogonWindow(Password, [Administrator,Tester])", "SwitchUserTransitionMessage"},
    };
}

} // namespace skyloom::test
