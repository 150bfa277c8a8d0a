#pragma once

#include "Models/EndSessionModel.h"

namespace skyloom {

// The session service's result of ending a session.
class EndUserSessionResponse {
public:
    explicit EndUserSessionResponse(EndSessionModel endSessionModel) : fEndSessionModel(std::move(endSessionModel)) {}

    const EndSessionModel& endSessionModel() const { return fEndSessionModel; }

private:
    EndSessionModel fEndSessionModel;
};

} // namespace skyloom
