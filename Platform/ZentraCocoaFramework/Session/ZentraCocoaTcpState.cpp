#include "Session/ZentraCocoaTcpState.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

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

std::optional<qint64> ZentraCocoaTcpState::nextRetransmissionWithinMs(qintptr descriptor) {
    tcp_info info{};
    socklen_t size = sizeof(info);
    if (descriptor < 0 || getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        return std::nullopt;
    }
    if (info.tcpi_unacked == 0 || info.tcpi_retransmits == 0) {
        return std::nullopt;
    }
    return static_cast<qint64>(info.tcpi_rto) / 1000;
}

} // namespace zentra
