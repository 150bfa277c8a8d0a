/*
 * Ends the process when a component cannot be built, reporting the reason to the log and then to
 * Qt's fatal handler.
 */
#include "Core/ComponentRegistration.h"

#include "Logging/LogManager.h"

#include <QtGlobal>

namespace skyloom {

void failRegistration(const std::string& registeredName, const std::exception& error) {
    const auto message = "Registering " + registeredName + " failed. " + error.what();
    LOG_CRITICAL(LogManager::defaultLogger(), "{}", message);
    qFatal("%s", message.c_str());
}

} // namespace skyloom
