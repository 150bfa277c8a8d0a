#pragma once

#include <string>

namespace skyloom {

// The account, stack and user to which per-user viewer settings belong.
struct SkyloomUserSettingCategory {
    SkyloomUserSettingCategory(std::string nimbaraAccountId, std::string stackName, std::string userName)
        : nimbaraAccountId(std::move(nimbaraAccountId)), stackName(std::move(stackName)),
          userName(std::move(userName)) {}

    std::string nimbaraAccountId;
    std::string stackName;
    std::string userName;
};

} // namespace skyloom
