#pragma once

#include "Navigation/IViewController.h"

namespace skyloom {

// The portal page, the key under which its route resolves.
class IPreSessionViewController : public virtual IViewController {};

} // namespace skyloom
