#pragma once

class QWidget;

namespace skyloom {

// The acknowledgements window: the licences of the libraries the client contains.
class IThirdPartyNoticesWindowController {
public:
    virtual ~IThirdPartyNoticesWindowController() = default;

    // The window, made and filled on first use; kept by the controller.
    virtual QWidget* getWindow() = 0;
};

} // namespace skyloom
