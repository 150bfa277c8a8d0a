#pragma once

#include "Jobs/JobItem.h"

#include <string>

namespace skyloom {

// A file printed in the remote session; the id is the printer's resource id.
class PrintJobItem : public JobItem {
public:
    PrintJobItem(std::string id, Timestamp timestamp)
        : JobItem(std::move(id), timestamp, NotificationJobType::PrintJob) {}
};

} // namespace skyloom
