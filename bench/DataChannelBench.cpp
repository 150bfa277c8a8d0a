#include "DataChannel/QuaselDataChannelService.h"
#include "Logging/LogManager.h"
#include "Metrics/ICommonDimensionProvider.h"
#include "Metrics/MetricLogPublisher.h"
#include "Metrics/MetricService.h"
#include "Metrics/Metrics.h"
#include "Support/BenchInstance.h"
#include "Support/BenchThread.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/TestCertificates.h"
#include "ZentraCocoaCustomChannel.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace skyloom::bench {
namespace {

class NoDimensions : public ICommonDimensionProvider {
public:
    WatchtrelClientTypes::Dimensions getCommonDimensions() const override { return {}; }
};

// What the viewer does for the data channel: sends on the framework client's channel.
class ClientChannelSender : public CustomChannelMessageSender {
public:
    explicit ClientChannelSender(std::shared_ptr<zentra::ZentraCocoaClient> client) : fClient(std::move(client)) {}

    ViewerCommandResult sendCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override {
        const bool sent = fClient->sendCustomChannelMessage(
            QString::fromStdString(channel.channelNamespace), QString::fromStdString(channel.name),
            QByteArray(data.data(), static_cast<qsizetype>(data.size())));
        return sent ? ViewerCommandResult() : ViewerCommandResult(false, "not sent");
    }

private:
    std::shared_ptr<zentra::ZentraCocoaClient> fClient;
};

// The project: the data channel service on a connected framework client, answered by the instance's agent.
struct DataChannel {
    DataChannel() {
        LogManager::setHomeDirectory(logs.path());
        LogManager::initialize("skyloom-client-manager",
                               {{"skyloom-client-manager", "logs/client"}, {"metrics", "metrics"}}, LogLevel::Info);
        Metrics::bootstrap(
            std::make_shared<MetricService>(std::make_shared<NoDimensions>(), std::make_shared<MetricLogPublisher>()));

        auto channel = std::make_shared<zentra::ZentraCocoaCustomChannel>();
        channel->setNamespace(QuaselDataChannelService::QuaselChannelNamespace);
        channel->setName(QuaselDataChannelService::QuaselChannelName);
        channel->setStatusHandler([this](qint32 status) {
            std::lock_guard lock(mutex);
            open = status == zentra::ZentraCocoaCustomChannel::StatusOpened;
            opened.notify_all();
        });
        channel->setMessageHandler([this](const QByteArray& bytes) {
            service->onReceivedCustomChannelMessage(
                ViewerCustomChannel{QuaselDataChannelService::QuaselChannelNamespace,
                                    QuaselDataChannelService::QuaselChannelName},
                bytes.toStdString());
        });
        client = instance.makeClient();
        client->setCustomChannels({channel});
        if (!BenchInstance::connect(*client)) {
            throw std::runtime_error("the data channel's connection failed");
        }
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
        service->configure(std::make_shared<ClientChannelSender>(client), {});
    }

    // Made once and kept until the process ends: its threads and sockets are never torn down after the application.
    static DataChannel& shared() {
        static auto* channel = new DataChannel();
        return *channel;
    }

    test::TemporaryFolder logs;
    BenchInstance instance;
    std::shared_ptr<QuaselDataChannelService> service = std::make_shared<QuaselDataChannelService>();
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

// The floor: a bare secure WebSocket echo. The caller hands its message to the socket's thread and waits until
// that thread sees the echo: one hand-off each way, as the data channel has.
class Echo {
public:
    Echo() {
        fServerThread.run([this] {
            fServer = std::make_unique<QWebSocketServer>(QStringLiteral("echo"), QWebSocketServer::SecureMode);
            const auto& certificates = test::TestCertificates::shared();
            auto tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificateChain(
                QSslCertificate::fromPath(QString::fromStdString(certificates.serverCertificate.string())));
            std::ifstream keyFile(certificates.serverKey);
            std::stringstream key;
            key << keyFile.rdbuf();
            tls.setPrivateKey(QSslKey(QByteArray::fromStdString(key.str()), QSsl::Rsa));
            tls.setPeerVerifyMode(QSslSocket::VerifyNone);
            fServer->setSslConfiguration(tls);
            fServer->listen(QHostAddress::LocalHost);
            BenchInstance::sendSmallWritesAtOnce(fServer->socketDescriptor());
            QObject::connect(fServer.get(), &QWebSocketServer::newConnection, [this] {
                while (auto* socket = fServer->nextPendingConnection()) {
                    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                     [socket](const QString& text) { socket->sendTextMessage(text); });
                }
            });
        });
        const auto url = QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(fServer->serverPort()));
        std::promise<void> connected;
        fClientThread.run([&] {
            fSocket = std::make_unique<QWebSocket>();
            fSocket->setSslConfiguration(BenchInstance::trustingTestCa());
            QObject::connect(fSocket.get(), &QWebSocket::connected, [&connected] { connected.set_value(); });
            QObject::connect(fSocket.get(), &QWebSocket::textMessageReceived,
                             [this](const QString& text) { onEcho(text); });
            fSocket->open(url);
        });
        connected.get_future().wait();
    }

    ~Echo() {
        fClientThread.run([this] { fSocket.reset(); });
        fServerThread.run([this] { fServer.reset(); });
    }

    // Made once and kept until the process ends: its threads and sockets are never torn down after the application.
    static Echo& shared() {
        static auto* echo = new Echo();
        return *echo;
    }

    // Sends a message about the size of a data-channel request and waits for it to come back.
    void roundTrip() {
        const auto id = QString::number(fNextId.fetch_add(1));
        auto waiter = std::make_shared<Waiter>();
        {
            std::lock_guard lock(fMutex);
            fWaiting.emplace(id, waiter);
        }
        auto text = id + QLatin1Char(' ') + fPayload;
        QMetaObject::invokeMethod(
            fSocket.get(), [socket = fSocket.get(), text = std::move(text)] { socket->sendTextMessage(text); },
            Qt::QueuedConnection);
        std::unique_lock lock(fMutex);
        waiter->done.wait(lock, [&] { return waiter->answered; });
    }

private:
    struct Waiter {
        std::condition_variable done;
        bool answered = false;
    };

    void onEcho(const QString& text) {
        const auto id = text.section(QLatin1Char(' '), 0, 0);
        std::lock_guard lock(fMutex);
        if (const auto found = fWaiting.find(id); found != fWaiting.end()) {
            found->second->answered = true;
            found->second->done.notify_all();
            fWaiting.erase(found);
        }
    }

    BenchThread fServerThread;
    BenchThread fClientThread;
    std::unique_ptr<QWebSocketServer> fServer;
    std::unique_ptr<QWebSocket> fSocket;
    const QString fPayload = QString(240, QLatin1Char('x'));
    std::atomic<std::uint64_t> fNextId{0};
    std::mutex fMutex;
    std::map<QString, std::shared_ptr<Waiter>> fWaiting;
};

// One caller measures the round trip; several measure requests per second.
void countRequestsWhenConcurrent(benchmark::State& state) {
    if (state.threads() > 1) {
        state.SetItemsProcessed(state.iterations());
    }
}

void roundTripProject(benchmark::State& state) {
    auto& channel = DataChannel::shared();
    quasel::SwitchWindowRequest request;
    request.__set_windowHandle(4711);
    request.__set_applicationId("editor-app");
    for (auto _ : state) {
        if (!channel.service->switchWindowAsync(request)) {
            state.SkipWithError("the data channel gave no answer");
            return;
        }
    }
    countRequestsWhenConcurrent(state);
}

void roundTripFloor(benchmark::State& state) {
    auto& echo = Echo::shared();
    for (auto _ : state) {
        echo.roundTrip();
    }
    countRequestsWhenConcurrent(state);
}

BENCHMARK(roundTripProject)->Name("data channel request/project")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(roundTripFloor)->Name("data channel request/floor")->Threads(1)->Threads(4)->UseRealTime();

} // namespace
} // namespace skyloom::bench
