#include "Session/ZentraCocoaChannelRouter.h"
#include "Session/ZentraCocoaConnection.h"
#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaSessionState.h"
#include "Session/ZentraCocoaWireProtocol.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Messages someone waits for are told apart from frame acknowledgements while they wait for the worker (here this
// thread, whose events write them out); a batch holding one of them is awaited as a whole.
TEST(ZentraCocoaOutbox, TellsWhetherMessagesSomeoneWaitsForAreStillToBeWritten) {
    auto outbox = std::make_shared<ZentraCocoaOutbox>();
    ZentraCocoaConnection connection(ZentraCocoaEndpoint{}, std::make_shared<ZentraCocoaSessionState>(), outbox,
                                     std::make_shared<ZentraCocoaChannelRouter>(), {});
    outbox->open(QStringLiteral("session"));
    const QJsonObject ack{{wire::kType, wire::kFrameAck}, {wire::kHead, 0}, {wire::kFrameNumber, 1}};
    const QJsonObject channel{{wire::kType, wire::kChannelMessage}, {wire::kNamespace, "ns"}, {wire::kName, "echo"}};
    const QJsonObject pointer{{wire::kType, wire::kPointerEvent}, {wire::kAction, "move"}};
    const struct {
        const char* what;
        QList<QJsonObject> batch;
        bool awaited;
    } cases[] = {{"frame acknowledgements", {ack, ack}, false},
                 {"a channel message", {channel}, true},
                 {"input", {pointer}, true},
                 {"an acknowledgement after a channel message", {channel, ack}, true},
                 {"a channel message after an acknowledgement", {ack, channel}, true}};
    for (const auto& [what, batch, awaited] : cases) {
        SCOPED_TRACE(what);
        for (const auto& message : batch) {
            ASSERT_TRUE(outbox->send(message));
        }
        EXPECT_EQ(outbox->hasAwaitedMessages(), awaited);
        QCoreApplication::processEvents();
        EXPECT_FALSE(outbox->hasAwaitedMessages());
    }
}

} // namespace
} // namespace zentra
