#include "Notifications/PrintJobsUnderWay.h"

#include <atomic>

namespace skyloom {

namespace {

std::atomic<int> gJobs{0};

} // namespace

std::shared_ptr<void> PrintJobsUnderWay::begin() {
    ++gJobs;
    return {nullptr, [](void*) {
                --gJobs;
            }};
}

int PrintJobsUnderWay::count() {
    return gJobs.load();
}

} // namespace skyloom
