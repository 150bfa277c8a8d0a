#include "Session/ZentraCocoaTcpState.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>

namespace zentra {

bool ZentraCocoaTcpState::limitUnsent(qintptr descriptor, int bytes) {
    if (descriptor < 0) {
        return false;
    }
    return setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &bytes, sizeof(bytes)) == 0;
}

qint64 ZentraCocoaTcpState::unsentBytes(qintptr descriptor) {
    int unsent = 0;
    if (descriptor < 0 || ioctl(static_cast<int>(descriptor), SIOCOUTQNSD, &unsent) != 0) {
        return 0;
    }
    return unsent;
}

std::optional<qint64> ZentraCocoaTcpState::nextTryWithinMs(qintptr descriptor, qint64 silentMs) {
    tcp_info info{};
    socklen_t size = sizeof(info);
    if (descriptor < 0 || getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        return std::nullopt;
    }
    const bool toSend = info.tcpi_unacked > 0 || unsentBytes(descriptor) > 0;
    if (!toSend || static_cast<qint64>(info.tcpi_last_ack_recv) < silentMs) {
        return std::nullopt;
    }
    // A retransmission's time-out is backed off already; a probe of bytes not sent yet (the system failed to hand
    // them to the network) waits that time-out doubled once for each probe.
    constexpr qint64 kLongestTryMs = 120 * 1000;
    const qint64 rtoMs = info.tcpi_rto / 1000;
    const auto shift = info.tcpi_unacked > 0 ? 0 : std::min<int>(info.tcpi_backoff, 10);
    return std::min(rtoMs << shift, kLongestTryMs);
}

} // namespace zentra
