/*
 * Builds the camera value, moving the by-value name into its field.
 */
#include "ZentraCocoaWebcamDevice.h"

namespace zentra {

ZentraCocoaWebcamDevice::ZentraCocoaWebcamDevice(quint32 id, QString name) : fId(id), fName(std::move(name)) {}

} // namespace zentra
