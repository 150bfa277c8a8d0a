#pragma once

#include "Pages/IModalViewController.h"

namespace skyloom {

// The fleet logon form, shown in the modal window when the instance asks for a logon.
class IFleetLoginViewController : public IModalViewController {};

} // namespace skyloom
