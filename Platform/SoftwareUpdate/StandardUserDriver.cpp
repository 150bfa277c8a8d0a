#include "StandardUserDriver.h"

#include "UpdateAlert.h"

namespace softwareupdate {

StandardUserDriver::StandardUserDriver(HttpsFetcher fetcher) : fFetcher(std::move(fetcher)) {}

StandardUserDriver::~StandardUserDriver() {
    delete fAlert;
}

void StandardUserDriver::showUpdateFound(const AppcastItem& item, const std::string& currentVersion,
                                         std::function<void(UpdateChoice)> reply) {
    delete fAlert;
    fAlert = new UpdateAlert(item, currentVersion, fFetcher, std::move(reply));
    // Shown above the application's windows, leaving the keyboard where the user types.
    fAlert->show();
}

} // namespace softwareupdate
