#pragma once

#include <string>

namespace skyloom {

// The stack the user signed in to: its name and the account that owns it.
class SkyloomStackEntity {
public:
    SkyloomStackEntity(std::string stackName, std::string nimbaraAccountId)
        : fStackName(std::move(stackName)), fNimbaraAccountId(std::move(nimbaraAccountId)) {}

    const std::string& stackName() const { return fStackName; }
    const std::string& nimbaraAccountId() const { return fNimbaraAccountId; }

private:
    std::string fStackName;
    std::string fNimbaraAccountId;
};

} // namespace skyloom
