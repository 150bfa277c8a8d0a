#pragma once

#include <cstdint>

namespace skyloom {

// The counters of one connect sequence and the rule that decides what follows
// a failed attempt. A sequence starting on QUIC makes at most four attempts:
// QUIC, QUIC again unless the first failed with code 8, then WebSocket twice.
// One starting on WebSocket or AUTO makes two attempts and never falls back.
//
// A plain value: its owner guards it.
class ZentraConnectAttempts {
public:
    enum class Next { fallback, retry, fail };

    // Failed attempts allowed on one transport.
    static constexpr std::int64_t maxUnSuccessfulConnections = 2;
    // The framework's "transport not offered, fall back now".
    static constexpr std::int64_t fallbackNowCode = 8;

    // Counts one failed attempt. `quicOrNoClient`: the attempt's client is a
    // QUIC client, or there is no client any more; only then may the sequence
    // fall back, at once on code 8, else after a second failure.
    Next onFailure(bool quicOrNoClient, std::int64_t code);
    void reset();

    std::int64_t unSuccessfulConnections = 0;
    bool isFallbackConnection = false;
    std::int64_t retriesBeforeFallback = 0;
};

} // namespace skyloom
