#pragma once

#include "Events/ViewerDisconnectOrigin.h"
#include "Events/ViewerDisconnectReason.h"

#include <cstdint>
#include <string>

namespace skyloom {

// A connection ended. Shared by reference (std::shared_ptr); immutable, so any
// thread may read it.
class ViewerDisconnectEvent {
public:
    ViewerDisconnectEvent(ViewerDisconnectOrigin origin, std::string transportType, ViewerDisconnectReason reason,
                          std::uint32_t protocolReasonCode, std::string protocolReasonDesc,
                          bool answeredWithError = false)
        : fOrigin(origin), fTransportType(std::move(transportType)), fReason(reason),
          fProtocolReasonCode(protocolReasonCode), fProtocolReasonDesc(std::move(protocolReasonDesc)),
          fAnsweredWithError(answeredWithError) {}

    ViewerDisconnectOrigin origin() const { return fOrigin; }
    const std::string& transportType() const { return fTransportType; }
    ViewerDisconnectReason reason() const { return fReason; }
    // The framework's raw code, unchanged; 0 when the adapter gave no reason.
    std::uint32_t protocolReasonCode() const { return fProtocolReasonCode; }
    // The adapter's reason name ("TransportError" ...); empty when it gave none.
    const std::string& protocolReasonDesc() const { return fProtocolReasonDesc; }
    // The automatic reconnect after this disconnect gave up because the instance's side answered its last attempt
    // with an HTTP error status: the service failed, not the network. Every text about this end says so.
    bool answeredWithError() const { return fAnsweredWithError; }

    // "{ origin:system, transport: ..., reason: ..., protocolReasonCode: ..., protocolReasonDesc: ... }"
    std::string description() const;

private:
    ViewerDisconnectOrigin fOrigin;
    std::string fTransportType;
    ViewerDisconnectReason fReason;
    std::uint32_t fProtocolReasonCode;
    std::string fProtocolReasonDesc;
    bool fAnsweredWithError;
};

} // namespace skyloom
