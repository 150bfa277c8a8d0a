#pragma once

#include <memory>

namespace skyloom {

class INavigationController;

// Takes the navigation controller of a window.
class INavigatorSetter {
public:
    virtual ~INavigatorSetter() = default;

    virtual void setNavigator(std::shared_ptr<INavigationController> navigator) = 0;
};

} // namespace skyloom
