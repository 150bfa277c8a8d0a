#pragma once

#include "QuaselAgentSettings.h"
#include "StreamingInstanceAgent.h"
#include "Logging/LogManager.h"
#include "QuaselDataChannelMessages_types.h"

#include <QSet>
#include <QStringList>

#include <optional>

namespace skyloom::simulator {

// The simulated instance's agent on the session data channel ("quasel" / "QuaselMessageChannel"): reads each
// client message (Thrift JSON), answers launch, logon, window and user switches and regional settings with the
// reply of the same request id, and makes notifications on command. Messages on other channels are ignored.
//
// Threads: called on the server's thread only.
class QuaselInstanceAgent : public StreamingInstanceAgent {
public:
    static inline const QString kChannelNamespace = QStringLiteral("quasel");
    static inline const QString kChannelName = QStringLiteral("QuaselMessageChannel");

    explicit QuaselInstanceAgent(QuaselAgentSettings settings = {});

    void onChannelMessage(const QString& channelNamespace, const QString& name, const QByteArray& message,
                          const Reply& reply) override;

    // The kinds of notification the agent can make on command.
    static QStringList notificationKinds();
    // The encoded notification of that kind; absent for an unknown kind.
    std::optional<QByteArray> notification(const QString& kind) const;

    const QuaselAgentSettings& settings() const { return fSettings; }

private:
    std::optional<quasel::ServerMessage> answer(const quasel::ClientMessage& message);
    quasel::ServerMessage launchApp(const quasel::ClientMessage& message);
    quasel::ServerMessage logon(const quasel::ClientMessage& message);
    quasel::ServerMessage smartCardLogon(const quasel::ClientMessage& message);
    static quasel::ServerMessage logonReply(const quasel::ClientMessage& message,
                                            const std::optional<quasel::MessageError>& failure);
    quasel::ServerMessage switchWindow(const quasel::ClientMessage& message);
    quasel::ServerMessage switchUser(const quasel::ClientMessage& message);
    quasel::ServerMessage supportedRegionalSettings(const quasel::ClientMessage& message);
    quasel::ServerMessage setRegionalSettings(const quasel::ClientMessage& message);
    quasel::ServerMessage unsupportedStorage(const quasel::ClientMessage& message);
    quasel::RegionalSettings regionalSettingsInEffect() const;

    LoggerPtr logger;
    QuaselAgentSettings fSettings;
    QSet<QString> fLaunchedApplications;
};

} // namespace skyloom::simulator
