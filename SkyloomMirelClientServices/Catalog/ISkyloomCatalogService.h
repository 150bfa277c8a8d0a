#pragma once

#include "Models/GetCatalogRequest.h"
#include "Models/GetCatalogResponse.h"

namespace skyloom {

// Which catalogs and applications the signed-in user may launch, and with
// which portal theme.
class ISkyloomCatalogService {
public:
    virtual ~ISkyloomCatalogService() = default;

    // Blocks until the portal has answered (call it off the main thread);
    // fails with the portal gateway's error.
    virtual GetCatalogResponse getCatalogAsync(const GetCatalogRequest& request) = 0;
};

} // namespace skyloom
