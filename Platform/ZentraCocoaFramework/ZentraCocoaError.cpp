/*
 * Builds errors from raw or named codes; the named form casts and delegates, so TimedOut is stored
 * as 6.
 */
#include "ZentraCocoaError.h"

namespace zentra {

ZentraCocoaError::ZentraCocoaError(qint64 code, QString localizedDescription)
    : fCode(code), fLocalizedDescription(std::move(localizedDescription)) {}

ZentraCocoaError::ZentraCocoaError(ZentraCocoaErrorCode code, QString localizedDescription)
    : ZentraCocoaError(static_cast<qint64>(code), std::move(localizedDescription)) {}

} // namespace zentra
