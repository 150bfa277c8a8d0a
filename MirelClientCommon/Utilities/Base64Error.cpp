/*
 * Gives each kind its fixed what() text and keeps the kind.
 */
#include "Utilities/Base64Error.h"

namespace skyloom {

Base64Error::Base64Error(Kind kind)
    : std::runtime_error(kind == Kind::EncodeFailed ? "Base64Error.encodeFailed" : "Base64Error.decodeFailed"),
      fKind(kind) {}

} // namespace skyloom
