#include "Adapter/ZentraProtocolAdapter.h"
#include "Configuration/ProtocolConfigurationBuilder.h"
#include "DataChannel/QuaselDataChannelService.h"
#include "Logging/LogManager.h"
#include "Metrics/ICommonDimensionProvider.h"
#include "Metrics/MetricLogPublisher.h"
#include "Metrics/MetricService.h"
#include "Metrics/Metrics.h"
#include "Metrics/QueuedMetricPublisher.h"
#include "Support/BenchInstance.h"
#include "Support/BenchThread.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/TestCertificates.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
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

// The viewer's part of the data channel: the service sends through it to the adapter, and the adapter hands the
// channel's messages to it on the framework's thread, which it passes on to the service, as the viewer and the
// orchestrator do (the same conversions and log lines).
class BenchViewer : public CustomChannelMessageSender, public ProtocolCustomChannelDelegate {
public:
    ViewerCommandResult sendCustomChannelMessage(const ViewerCustomChannel& channel, const std::string& data) override {
        LOG_INFO(logger, "sendCustomChannelMessage called (channel: {})", channel.description());
        const std::vector<std::uint8_t> bytes(data.begin(), data.end());
        if (!adapter->sendCustomChannelMessage(channel.channelNamespace, channel.name, bytes)) {
            return ViewerCommandResult(false, "sendCustomChannelMessage returned false");
        }
        return {};
    }

    void onCustomChannelOpened(const std::string&, const std::string&) override {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void onCustomChannelClosed(const std::string&, const std::string&) override {}
    void onReceivedCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                        const std::vector<std::uint8_t>& data) override {
        const ViewerCustomChannel channel{channelNamespace, name};
        LOG_DEBUG(logger, "received onReceivedCustomChannelMessage(channel: {} event", channel.description());
        service->onReceivedCustomChannelMessage(channel, std::string(data.begin(), data.end()));
    }

    void waitUntilOpen() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }

    LoggerPtr logger = LogManager::defaultLogger();
    std::shared_ptr<ProtocolAdapter> adapter;
    std::shared_ptr<QuaselDataChannelService> service;

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

std::shared_ptr<ProtocolConfiguration> configurationFor(const BenchInstance& instance) {
    ProtocolConfiguration::ProtocolConfigurationBuilder builder;
    builder.setClientName("bench-client")
        .setHost("127.0.0.1")
        .setTransportSelection(ProtocolTransportSelection::TCP)
        .setQuicPort(instance.port())
        .setWebPort(instance.port())
        .setWebUrlPath(BenchInstance::path().toStdString())
        .setCertificateStore(test::TestCertificates::shared().caCertificate.string())
        .setSessionTarget(BenchInstance::sessionId().toStdString(), BenchInstance::token().toStdString())
        .setExtensionData("")
        .setProxy(ProtocolProxyType::NoProxy, std::nullopt, std::nullopt, std::nullopt, std::nullopt)
        .addCustomChannel(std::make_shared<ProtocolCustomChannel>(QuaselDataChannelService::QuaselChannelNamespace,
                                                                  QuaselDataChannelService::QuaselChannelName));
    return builder.build();
}

// The project: the client's request path. The data channel service sends through the viewer's part to the protocol
// adapter, which hands the message to the framework client; the instance's agent answers. Logging and metrics are
// set up first, as the application does, so every part logs where it does in the client.
struct DataChannel {
    DataChannel() {
        LogManager::setHomeDirectory(logs.path());
        LogManager::initialize("skyloom-client-manager",
                               {{"skyloom-client-manager", "logs/client"}, {"metrics", "metrics"}}, LogLevel::Info);
        Metrics::bootstrap(std::make_shared<MetricService>(
            std::make_shared<NoDimensions>(),
            std::make_shared<QueuedMetricPublisher>(std::make_shared<MetricLogPublisher>())));
        instance = std::make_unique<BenchInstance>();
        viewer = std::make_shared<BenchViewer>();
        viewer->service = service = std::make_shared<QuaselDataChannelService>();
        const auto logger = LogManager::defaultLogger();
        adapter = std::make_shared<ZentraProtocolAdapter>(
            logger, LogManager::logger("zentra"), configurationFor(*instance), viewer,
            std::weak_ptr<ProtocolDisplayLayoutChangeDelegate>(), std::weak_ptr<ProtocolAVStateChangeDelegate>(),
            std::weak_ptr<ProtocolKeyboardShortcutDelegate>(), std::weak_ptr<ProtocolNotificationHandlerDelegate>(),
            std::make_shared<ProtocolStateMachine>(logger, std::weak_ptr<ProtcolStateChangeDelegate>()),
            ProtocolShortcutsMap{});
        viewer->adapter = adapter;
        auto opened = std::async(std::launch::async, [this] { adapter->openSessionAsync(); });
        // The adapter finishes a connect on the main thread, which is this one.
        while (opened.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready ||
               (adapter->state() != ProtocolState::connected && adapter->state() != ProtocolState::streaming)) {
            QCoreApplication::processEvents();
        }
        opened.get();
        viewer->waitUntilOpen();
        service->configure(viewer, {});
    }

    // Made once and kept until the process ends: its threads and sockets are never torn down after the application.
    static DataChannel& shared() {
        static auto* channel = new DataChannel();
        return *channel;
    }

    test::TemporaryFolder logs;
    std::unique_ptr<BenchInstance> instance;
    std::shared_ptr<BenchViewer> viewer;
    std::shared_ptr<QuaselDataChannelService> service;
    std::shared_ptr<ZentraProtocolAdapter> adapter;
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
        const auto url = this->url();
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

    QUrl url() const { return QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(fServer->serverPort())); }
    QString payload() const { return fPayload; }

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

// The stricter floor: each caller has a socket of its own to the same echo, made on its own thread; it sends and runs
// its thread's events until the echo is back. No hand-off between threads on the calling side.
void roundTripOwnSocketFloor(benchmark::State& state) {
    auto& echo = Echo::shared();
    QEventLoop loop;
    QWebSocket socket;
    socket.setSslConfiguration(BenchInstance::trustingTestCa());
    QObject::connect(&socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit);
    socket.open(echo.url());
    loop.exec();
    const auto text = QStringLiteral("0 ") + echo.payload();
    for (auto _ : state) {
        socket.sendTextMessage(text);
        loop.exec();
    }
    countRequestsWhenConcurrent(state);
}

BENCHMARK(roundTripProject)->Name("data channel request/project")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(roundTripFloor)->Name("data channel request/floor")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(roundTripProject)
    ->Name("data channel request, caller's own socket/project")
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(roundTripOwnSocketFloor)
    ->Name("data channel request, caller's own socket/floor")
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

} // namespace
} // namespace skyloom::bench
