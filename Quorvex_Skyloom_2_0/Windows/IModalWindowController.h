#pragma once

#include "Navigation/NavParam.h"
#include "Pages/IModalViewController.h"

#include "TypeKey.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace skyloom {

// A page type the modal window can resolve: the key it is registered under
// and the way from the resolved object to its modal-page interface.
struct ModalPageType {
    di::TypeKey key;
    std::function<std::shared_ptr<IModalViewController>(const std::shared_ptr<void>&)> page;

    template <class T> static ModalPageType of() {
        return {di::TypeKey::of<T>(),
                [](const std::shared_ptr<void>& resolved) -> std::shared_ptr<IModalViewController> {
                    return std::static_pointer_cast<T>(resolved);
                }};
    }
};

// The modal window: a small titled window without buttons that shows one page
// at a time, a new page object for every showing. Main thread only.
class IModalWindowController {
public:
    virtual ~IModalWindowController() = default;

    virtual void setContentView(QWidget* view) = 0;
    // A page type the application cannot resolve stops the program.
    virtual void show(const ModalPageType& viewControllerType, const std::vector<NavParam>& params) = 0;
    virtual void close() = 0;
};

} // namespace skyloom
