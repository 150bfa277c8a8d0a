/*
 * Rethrows the stored exception to read its text; the pointer must not be null.
 */
#include "Utilities/FailureDescription.h"

namespace skyloom {

std::string describeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace skyloom
