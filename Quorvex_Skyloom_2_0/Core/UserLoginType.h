#pragma once

namespace skyloom {

// The logon form the instance asks for.
enum class UserLoginType { Password, Smartcard, PasswordAndSmartcard };

} // namespace skyloom
