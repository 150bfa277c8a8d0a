#pragma once

#include "Jobs/NotificationJobType.h"

#include <chrono>
#include <string>

namespace skyloom {

// An entry of the viewer's notification list: a file transfer, a printed file,
// or an information message (a subclass of the viewer's own). Fixed at construction.
class JobItem {
public:
    using Timestamp = std::chrono::system_clock::time_point;

    JobItem(std::string id, Timestamp timestamp, NotificationJobType jobType)
        : fId(std::move(id)), fTimestamp(timestamp), fJobType(jobType) {}
    virtual ~JobItem() = default;

    const std::string& id() const { return fId; }
    Timestamp timestamp() const { return fTimestamp; }
    NotificationJobType jobType() const { return fJobType; }

private:
    std::string fId;
    Timestamp fTimestamp;
    NotificationJobType fJobType;
};

} // namespace skyloom
