/*
 * Sets up a streaming session over loopback between two processes and measures frame rate and
 * round trips on it. The constructor starts this same program as the instance, reads the port from
 * its output, connects a client and waits for the layout it asked for. startStreaming must come
 * before framesPerSecondPerHead, while roundTrips needs just the connection. Waiting runs the
 * calling thread's events, and a set-up step that takes too long throws.
 */
#include "BenchSession.h"

#include "StreamingInstanceAgent.h"
#include "StreamingInstanceServer.h"
#include "TestSupport/TestCertificates.h"
#include "ZentraCocoaCustomChannel.h"
#include "ZentraCocoaDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace skyloom::bench {

namespace {

// Both processes run this code, so the server's options and the client's target agree on these
// values.
const QString kSessionId = QStringLiteral("bench-session");
const QString kToken = QStringLiteral("bench-token");
const QString kPath = QStringLiteral("/bench");
const QString kNamespace = QStringLiteral("bench");
const QString kChannel = QStringLiteral("echo");

class EchoAgent : public simulator::StreamingInstanceAgent {
public:
    void onChannelMessage(const QString&, const QString&, const QByteArray& message, const Reply& reply) override {
        reply(message);
    }
};

// Checks the condition between 5 ms slices of events, since plain blocking would hold up events
// that may make it true. A condition that already holds returns at once.
void waitFor(const std::function<bool()>& condition, int timeoutMs, const char* what) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            throw std::runtime_error(std::string("bench session: no ") + what);
        }
        BenchSession::run(5);
    }
}

} // namespace

// Needs a QCoreApplication. Takes the certificate, the key and the kind of change from argv[2] to
// argv[4]; returns 2 for too few arguments and 1 when it cannot listen.
int BenchSession::serveInstance(int argc, char** argv) {
    if (argc < 6) {
        return 2;
    }
    simulator::StreamingInstanceOptions options;
    options.sessionId = kSessionId;
    options.authToken = kToken;
    options.webUrlPath = kPath;
    options.frameIntervalMs = 0;
    options.wholePictureChanges = QByteArray(argv[4]) == "whole";
    simulator::StreamingInstanceServer server(options);
    server.setAgent(std::make_shared<EchoAgent>());
    if (!server.listen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]))) {
        return 1;
    }
    // std::endl flushes the line, which the constructor in the other process waits for.
    std::cout << "PORT " << server.port() << std::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [&] {
        char chunk[64];
        // Zero means the end of input, which ~BenchSession brings about by closing its end;
        // anything else read is dropped.
        if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0) {
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

BenchSession::BenchSession(Setup setup) : fSetup(setup) {
    const auto& certificates = test::TestCertificates::shared();
    fInstance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fInstance.start(QCoreApplication::applicationFilePath(),
                    {kServeInstance, QString::fromStdString(certificates.serverCertificate.string()),
                     QString::fromStdString(certificates.serverKey.string()),
                     setup.wholePictureChanges ? QStringLiteral("whole") : QStringLiteral("regions"), "-"});
    waitFor([this] { return fInstance.canReadLine(); }, 20000, "instance port");
    // Skips the five characters of "PORT ", so "PORT 40123" gives 40123.
    const auto port = fInstance.readLine().trimmed().mid(5).toUShort();

    fClient = zentra::ZentraCocoaClient::init(
        QStringLiteral("bench"), QStringLiteral("127.0.0.1"), port, 0, zentra::ZentraCocoaClient::TransportWebSocket,
        nullptr, kPath, std::nullopt, QString::fromStdString(certificates.caCertificate.string()), 10000);
    auto channel = std::make_shared<zentra::ZentraCocoaCustomChannel>();
    channel->setNamespace(kNamespace);
    channel->setName(kChannel);
    fClient->setCustomChannels({channel});
    std::atomic<bool> connected = false;
    zentra::ZentraCocoaSessionTarget target;
    target.setSessionId(kSessionId);
    target.setAuthToken(kToken);
    fClient->connectAsync(
        target, std::nullopt, [](quint32) {},
        [&](const std::optional<zentra::ZentraCocoaError>& error) { connected = !error; });
    waitFor([&] { return connected.load(); }, 20000, "connection");

    QList<zentra::ZentraCocoaDisplayHead> heads;
    for (int i = 0; i < setup.heads; ++i) {
        // Heads stand side by side: with two of width 1920, the second starts at x = 1920.
        heads.append(zentra::ZentraCocoaDisplayHead(
            QStringLiteral("head %1").arg(i), i == 0, static_cast<quint32>(i * setup.headSize.width()), 0,
            static_cast<quint32>(setup.headSize.width()), static_cast<quint32>(setup.headSize.height()), 96));
    }
    auto display = fClient->display();
    display->requestLayout(*zentra::ZentraCocoaDisplayLayout::initWith(heads));
    waitFor([&] { return display->layout() && display->layout()->heads().size() == setup.heads; }, 20000, "layout");
}

// Unmaps the heads before the widgets go, as the mappings were given bare pointers to them.
// Closing the input makes the instance quit; it is killed if still running after 5 seconds.
BenchSession::~BenchSession() {
    fClient->display()->map({});
    fClient->disconnect();
    fWidgets.clear();
    fInstance.closeWriteChannel();
    if (!fInstance.waitForFinished(5000)) {
        fInstance.kill();
        fInstance.waitForFinished(5000);
    }
}

void BenchSession::startStreaming() {
    QList<zentra::ZentraCocoaDisplayMapping> mappings;
    for (int i = 0; i < fSetup.heads; ++i) {
        auto widget = std::make_unique<QWidget>();
        widget->resize(960, 540);
        widget->show();
        // fWidgets takes ownership below; moving the unique_ptr does not move the widget, so this
        // pointer stays valid.
        mappings.append(zentra::ZentraCocoaDisplayMapping(widget.get(), static_cast<quint64>(i)));
        fWidgets.push_back(std::move(widget));
    }
    if (fClient->display()->map(mappings)) {
        throw std::runtime_error("bench session: mapping refused");
    }
    waitFor([this] { return fClient->info().statistics.fps > 0; }, 20000, "frames");
}

// The first second is left out of the samples. With an even number of them the upper of the middle
// two is taken: of 4, the one at index 2. seconds must be at least 1, or at() throws on the empty
// list.
double BenchSession::framesPerSecondPerHead(int seconds) {
    std::vector<double> samples;
    run(1000);
    for (int i = 0; i < seconds; ++i) {
        run(1000);
        samples.push_back(static_cast<double>(fClient->info().statistics.fps) / fSetup.heads);
    }
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

std::vector<double> BenchSession::roundTrips(int count) {
    using Clock = std::chrono::steady_clock;
    auto channel = fClient->customChannels().front();
    std::atomic<bool> answered = false;
    Clock::time_point received;
    channel->setMessageHandler([&](const QByteArray&) {
        // Set before the flag, so the time is complete once the waiting thread sees answered, and
        // that thread's wake-up is not counted.
        received = Clock::now();
        answered = true;
        // Wakes this thread's event loop.
        QMetaObject::invokeMethod(
            qApp, [] {}, Qt::QueuedConnection);
    });
    std::vector<double> trips;
    for (int i = 0; i < count; ++i) {
        answered = false;
        const auto sent = Clock::now();
        fClient->sendCustomChannelMessage(kNamespace, kChannel, QByteArray("ping-") + QByteArray::number(i));
        while (!answered) {
            // Blocks until an event comes. The one the handler queues stays posted, so an answer
            // arriving between the check and this call still ends the wait.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        trips.push_back(std::chrono::duration<double, std::milli>(received - sent).count());
        run(20);
    }
    // The handler refers to locals of this method, so it must not stay set after the return.
    channel->setMessageHandler(nullptr);
    return trips;
}

void BenchSession::run(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace skyloom::bench
