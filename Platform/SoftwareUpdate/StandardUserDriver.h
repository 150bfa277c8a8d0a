#pragma once

#include "HttpsFetcher.h"
#include "IUserDriver.h"

#include <QPointer>

namespace softwareupdate {

class UpdateAlert;

// Offers an update in a window of its own (UpdateAlert). Main thread only.
class StandardUserDriver : public IUserDriver {
public:
    explicit StandardUserDriver(HttpsFetcher fetcher);
    ~StandardUserDriver() override;

    void showUpdateFound(const AppcastItem& item, const std::string& currentVersion,
                         std::function<void(UpdateChoice)> reply) override;

private:
    HttpsFetcher fFetcher;
    QPointer<UpdateAlert> fAlert;
};

} // namespace softwareupdate
