#pragma once

#include "Models/UserSessionModel.h"

namespace skyloom {

// The session service's result of describing a session.
class DescribeUserSessionResponse {
public:
    explicit DescribeUserSessionResponse(UserSessionModel sessionModel) : fSessionModel(std::move(sessionModel)) {}

    const UserSessionModel& sessionModel() const { return fSessionModel; }

private:
    UserSessionModel fSessionModel;
};

} // namespace skyloom
