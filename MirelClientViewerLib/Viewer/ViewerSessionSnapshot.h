#pragma once

#include "Interfaces/IViewerManager.h"

#include <memory>
#include <mutex>

namespace skyloom {

// What threads other than the main one may read of the viewer's session: a copy that the main thread publishes
// after each change of the delegate, the client info, the configuration or the adapter. Readers get the values as
// they stood at the last publication; nothing is ever written through a snapshot. The adapter they get is let go of
// on the main thread, even when a reader holds the last reference.
class ViewerSessionSnapshot {
public:
    struct Values {
        std::weak_ptr<MirelViewerDelegate> delegate;
        std::shared_ptr<ViewerClientInfo> clientInfo;
        std::shared_ptr<ViewerConfiguration> viewerConfig;
        std::shared_ptr<ProtocolAdapter> protocolAdapter;
    };

    Values get() const;
    // Main thread only.
    void publish(Values values);

private:
    mutable std::mutex fMutex;
    Values fValues;
};

} // namespace skyloom
