#pragma once

#include <string_view>

namespace skyloom {

// The names of metric dimensions, and the one fixed dimension value.
class MetricDimensions {
public:
    MetricDimensions() = delete;

    // The common dimensions, in the order every metric carries them.
    static constexpr std::string_view cid = "CID";
    static constexpr std::string_view clientType = "ClientType";
    static constexpr std::string_view osVersion = "OsVersion";
    static constexpr std::string_view clientVersion = "ClientVersion";
    static constexpr std::string_view nimbaraAccountId = "NimbaraAccountId";

    // The value of the ClientType dimension; the service relies on this text.
    static constexpr std::string_view macOS = "macOS";

    // The transport of a connection, on connection metrics.
    static constexpr std::string_view transportType = "TransportType";

    // Part of the shared vocabulary, used by no component of this client.
    static constexpr std::string_view newClientVersion = "NewClientVersion";
    static constexpr std::string_view storageType = "StorageType";
    static constexpr std::string_view region = "Region";
    static constexpr std::string_view windows = "Windows";
    static constexpr std::string_view clientMode = "ClientMode";
};

} // namespace skyloom
