// The whole client as a user starts it, each figure beside its floor measured in the same run: start-up to the
// catalog, the first frame of a session, the CPU of an idle and of a busy session (the busy one also on a screen at
// 150 %), and the memory of a session.
// With --bare-receiver it is the floor's bare WebSocket client, in a process of its own.
#include "BenchReport.h"
#include "BenchSession.h"
#include "ClientRun.h"
#include "Display/ZentraCocoaDisplayFrame.h"
#include "StreamingInstanceFrameEncoder.h"
#include "StreamingInstanceTestPicture.h"
#include "TestSupport/DesktopSession.h"
#include "TestSupport/TestCertificates.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace skyloom::bench {
namespace {

using simulator::StreamingInstanceTestPicture;

constexpr int kClientStartUps = 5;
constexpr int kClientFirstFrames = 3;
constexpr int kCpuSeconds = 10;
// The instance's frame interval for a picture that does not change after the first frame.
constexpr int kStillPictureIntervalMs = 3600 * 1000;
constexpr int kBusyIntervalMs = 16;
constexpr const char* kBareReceiver = "--bare-receiver";
constexpr double kBytesPerMiB = 1024.0 * 1024.0;
constexpr const char* kStartStreamingLine = "UserSettingsCategory configured";

// The signed-in user's settings category, learnt from the first session's log.
std::string& benchUserCategory() {
    static std::string category;
    return category;
}

// The user's settings category of a session started here once.
std::string learnUserCategory() {
    if (benchUserCategory().empty()) {
        ClientRun client({"notepad"});
        if (const auto start = client.waitForLine("skyloom-client-manager", kStartStreamingLine)) {
            benchUserCategory() = ClientRun::userCategoryOf(start->text);
        }
    }
    return benchUserCategory();
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// ---- Processes --------------------------------------------------------------

// The process and every process below it.
std::vector<pid_t> processTree(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const auto pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const auto text = stat.readAll();
        const auto fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) {
            parents[pid] = fields[1].toInt();
        }
    }
    std::vector<pid_t> tree{root};
    for (std::size_t index = 0; index < tree.size(); ++index) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[index]) {
                tree.push_back(pid);
            }
        }
    }
    return tree;
}

// User and system CPU seconds of the process tree so far.
double cpuSecondsOf(pid_t root) {
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (const auto pid : processTree(root)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const auto text = stat.readAll();
        const auto fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            seconds += (fields[11].toDouble() + fields[12].toDouble()) / ticks;
        }
    }
    return seconds;
}

// Resident memory of the process tree now, in MiB.
double residentMiBOf(pid_t root) {
    double kib = 0;
    for (const auto pid : processTree(root)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const auto& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                kib += line.mid(6).trimmed().split(' ').first().toDouble();
            }
        }
    }
    return kib / 1024.0;
}

// Runs events for the time, sampling the tree's resident memory; the peak seen.
double runSamplingMemory(pid_t root, int milliseconds) {
    double peak = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
        peak = std::max(peak, residentMiBOf(root));
        BenchSession::run(100);
    }
    return peak;
}

// Percent of one core the tree used over the time (events run meanwhile), and its peak memory then.
struct Usage {
    double percentOfCore = 0;
    double peakMiB = 0;
};

Usage usageOver(pid_t root, int seconds) {
    const auto before = cpuSecondsOf(root);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto peak = runSamplingMemory(root, seconds * 1000);
    const auto used = cpuSecondsOf(root) - before;
    return {100.0 * used / (static_cast<double>(elapsed.elapsed()) / 1000.0), peak};
}

// ---- The floors' frames and sockets ----------------------------------------

// The instance's frames of a head of the size: the first (the whole picture) and one of a small change.
struct HeadFrames {
    QByteArray first;
    QByteArray smallChange;
    QRegion smallChangeRegion;
    // The instance's time to draw and encode the first, in ms.
    double firstFrameWorkMs = 0;
};

HeadFrames headFrames(QSize size) {
    HeadFrames frames;
    QElapsedTimer work;
    work.start();
    StreamingInstanceTestPicture picture(size, QColor(31, 78, 121));
    StreamingInstanceTestPicture::Content content{"Head 0 (bench)", "10:00:00", "none", "none", 0, false};
    const auto whole = picture.draw(content);
    frames.first = simulator::StreamingInstanceFrameEncoder::encode(0, 1, picture.image(), whole, true,
                                                                    zentra::ZentraCocoaDisplayFrame::Codec::Lossless,
                                                                    QThreadPool::globalInstance());
    frames.firstFrameWorkMs = static_cast<double>(work.nsecsElapsed()) / 1e6;
    content.step = 1;
    content.clock = "10:00:01";
    const auto changed = picture.draw(content);
    frames.smallChangeRegion = changed;
    frames.smallChange = simulator::StreamingInstanceFrameEncoder::encode(
        0, 2, picture.image(), changed, false, zentra::ZentraCocoaDisplayFrame::Codec::Lossless,
        QThreadPool::globalInstance());
    return frames;
}

QByteArray fileBytes(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Lives on a thread of its own: sends every client the first frame when it connects, then the small change every
// interval (never, with an interval of 0).
class FramePusher : public QObject {
public:
    FramePusher(HeadFrames frames, int intervalMs) : fFrames(std::move(frames)) {
        const auto& certificates = test::TestCertificates::shared();
        auto tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(QSslCertificate::fromData(fileBytes(certificates.serverCertificate)));
        tls.setPrivateKey(QSslKey(fileBytes(certificates.serverKey), QSsl::Rsa));
        fServer.setSslConfiguration(tls);
        fServer.listen(QHostAddress::LocalHost, 0);
        connect(&fServer, &QWebSocketServer::newConnection, this, [this] {
            auto* socket = fServer.nextPendingConnection();
            socket->setParent(this);
            socket->sendBinaryMessage(fFrames.first);
            fSockets.push_back(socket);
        });
        if (intervalMs > 0) {
            connect(&fTimer, &QTimer::timeout, this, [this] {
                for (auto* socket : fSockets) {
                    socket->sendBinaryMessage(fFrames.smallChange);
                }
            });
            fTimer.start(intervalMs);
        }
    }

    quint16 port() const { return fServer.serverPort(); }

private:
    HeadFrames fFrames;
    QWebSocketServer fServer{QStringLiteral("bench"), QWebSocketServer::SecureMode};
    QTimer fTimer;
    std::vector<QWebSocket*> fSockets;
};

// A pusher on a thread of its own, for as long as it lives.
class PusherThread {
public:
    PusherThread(const HeadFrames& frames, int intervalMs) {
        fContext.moveToThread(&fThread);
        fThread.start();
        QMetaObject::invokeMethod(
            &fContext, [&] { fPusher = new FramePusher(frames, intervalMs); }, Qt::BlockingQueuedConnection);
    }
    ~PusherThread() {
        QMetaObject::invokeMethod(
            &fContext, [this] { delete fPusher; }, Qt::BlockingQueuedConnection);
        fThread.quit();
        fThread.wait();
    }
    quint16 port() const { return fPusher->port(); }

private:
    QThread fThread;
    QObject fContext;
    FramePusher* fPusher = nullptr;
};

QString testCaCertificate() {
    return QString::fromStdString(test::TestCertificates::shared().caCertificate.string());
}

// The floor's client: connects, and answers every frame with a short text, as the client acknowledges frames.
QWebSocket* openBareReceiver(quint16 port, const QString& caCertificate, const std::function<void()>& onFrame) {
    auto* socket = new QWebSocket();
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(caCertificate);
    socket->setSslConfiguration(tls);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [socket, onFrame](const QByteArray&) {
        socket->sendTextMessage(QStringLiteral("ack"));
        onFrame();
    });
    socket->open(QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(port)));
    return socket;
}

// ---- Figures ------------------------------------------------------------------

// From the process's start to the client's line, against the bare program started with the arguments: the catalog
// shown against a bare web view showing a local page, the main window shown against a bare empty window.
void startUpTo(benchmark::State& state, const std::string& clientLine, const QStringList& floorArguments) {
    for (auto _ : state) {
        std::vector<double> project;
        std::vector<double> floor;
        for (int run = 0; run < kClientStartUps; ++run) {
            {
                ClientRun client({});
                const auto shown = client.waitForLine("skyloom-client-manager", clientLine);
                if (!shown) {
                    state.SkipWithError("the client did not show it");
                    return;
                }
                project.push_back(static_cast<double>(shown->time - client.startedAt()));
            }
            test::TemporaryFolder home;
            QProcess bare;
            bare.setProcessEnvironment(ClientRun::benchEnvironment(home.path()));
            const auto started = QDateTime::currentMSecsSinceEpoch();
            bare.start(QStringLiteral(SKYLOOM_BARE_WEBVIEW), floorArguments);
            if (!bare.waitForReadyRead(60000)) {
                state.SkipWithError("the bare program showed nothing");
                return;
            }
            const auto line = bare.readLine().trimmed();
            floor.push_back(static_cast<double>(line.mid(line.indexOf(' ') + 1).toLongLong() - started));
            bare.closeWriteChannel();
            bare.waitForFinished(10000);
        }
        report(state, "ms", medianOf(project), medianOf(floor));
    }
}

// From the start-streaming call to the first picture of the instance painted in the streaming window, the client's
// own time (the instance's time to draw and encode that picture taken off), against a bare secure WebSocket connect
// and a first message of the same size.
void firstFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> project;
        QSize head;
        for (int run = 0; run < kClientFirstFrames; ++run) {
            ClientRun client({"notepad", 100, learnUserCategory()});
            const auto start = client.waitForLine("skyloom-client-manager", kStartStreamingLine);
            const auto painted = client.waitForLine("zentra", "painted its first picture");
            if (!start || !painted) {
                state.SkipWithError("the client painted no picture");
                return;
            }
            const auto size = QString::fromStdString(painted->text).section('(', -1).section(')', 0, 0).split('x');
            head = QSize(size.value(0).toInt(), size.value(1).toInt());
            project.push_back(static_cast<double>(painted->time - start->time));
        }
        const auto frames = headFrames(head);
        std::vector<double> floor;
        for (int run = 0; run < kClientFirstFrames; ++run) {
            PusherThread pusher(frames, 0);
            QElapsedTimer elapsed;
            elapsed.start();
            bool received = false;
            std::unique_ptr<QWebSocket> socket(
                openBareReceiver(pusher.port(), testCaCertificate(), [&received] { received = true; }));
            while (!received && elapsed.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            floor.push_back(static_cast<double>(elapsed.nsecsElapsed()) / 1e6);
        }
        report(state, "client_ms", medianOf(project) - frames.firstFrameWorkMs, medianOf(floor));
        state.counters["instance_ms"] = frames.firstFrameWorkMs;
        state.counters["whole_ms"] = medianOf(project);
        state.counters["head_width"] = head.width();
        state.counters["head_height"] = head.height();
    }
}

// What a floor's receiver on a scaled screen paints for each frame: the regions of a small change, scaled smoothly
// from a picture of the head's size onto a surface of its size at the ratio, with a bare painter.
struct ScaledPaint {
    qreal ratio = 1;
    QSize head;
    QRegion region;

    QStringList arguments() const {
        QStringList arguments{QString::number(ratio), QString::number(head.width()), QString::number(head.height())};
        for (const auto& rect : region) {
            arguments << QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        }
        return arguments;
    }

    static ScaledPaint fromArguments(const QStringList& arguments) {
        ScaledPaint paint{
            arguments.value(0).toDouble(), QSize(arguments.value(1).toInt(), arguments.value(2).toInt()), {}};
        for (const auto& rect : arguments.mid(3)) {
            const auto numbers = rect.split(',');
            paint.region += QRect(numbers.value(0).toInt(), numbers.value(1).toInt(), numbers.value(2).toInt(),
                                  numbers.value(3).toInt());
        }
        return paint;
    }
};

// The floor's receiver in a process of its own: this program started with --bare-receiver (and what it paints for
// each frame, if anything).
Usage bareReceiverUsage(quint16 port, int seconds, const std::optional<ScaledPaint>& paint = std::nullopt) {
    QProcess receiver;
    receiver.setProcessChannelMode(QProcess::ForwardedChannels);
    receiver.start(QCoreApplication::applicationFilePath(),
                   QStringList{kBareReceiver, QString::number(port), testCaCertificate()} +
                       (paint ? paint->arguments() : QStringList{}));
    receiver.waitForStarted();
    BenchSession::run(1000);
    const auto usage = usageOver(static_cast<pid_t>(receiver.processId()), seconds);
    receiver.kill();
    receiver.waitForFinished();
    return usage;
}

// The client streaming with the instance drawing the head anew every interval, on a screen at the ratio: what it
// uses once the layout's transition is over, and the head's size; none when it painted no picture.
struct StreamingUsage {
    Usage usage;
    QSize head;
};

std::optional<StreamingUsage> streamingUsage(int intervalMs, qreal screenRatio) {
    ClientRun client({"notepad", intervalMs, learnUserCategory(), screenRatio});
    const auto painted = client.waitForLine("zentra", "painted its first picture");
    if (!painted) {
        return std::nullopt;
    }
    const auto size = QString::fromStdString(painted->text).section('(', -1).section(')', 0, 0).split('x');
    StreamingUsage streaming{{}, QSize(size.value(0).toInt(), size.value(1).toInt())};
    // The layout's transition ends about two seconds after the layout came.
    runSamplingMemory(client.pid(), 3000);
    streaming.usage = usageOver(client.pid(), kCpuSeconds);
    return streaming;
}

// CPU of the client process (and the processes it started) while a 1080p session streams: a picture that does not
// change, and small changes at 60 per second; against a bare WebSocket client receiving the same bytes. The peak
// memory of the whole application in that session, against the bare web view program's.
void session(benchmark::State& state) {
    for (auto _ : state) {
        Usage still;
        Usage busy;
        QSize head;
        for (const auto interval : {kStillPictureIntervalMs, kBusyIntervalMs}) {
            const auto streaming = streamingUsage(interval, 1);
            if (!streaming) {
                state.SkipWithError("the client painted no picture");
                return;
            }
            head = streaming->head;
            (interval == kBusyIntervalMs ? busy : still) = streaming->usage;
        }
        const auto frames = headFrames(head);
        Usage stillFloor;
        Usage busyFloor;
        {
            PusherThread pusher(frames, 0);
            stillFloor = bareReceiverUsage(pusher.port(), kCpuSeconds);
        }
        {
            PusherThread pusher(frames, kBusyIntervalMs);
            busyFloor = bareReceiverUsage(pusher.port(), kCpuSeconds);
        }
        double bareWebView = 0;
        {
            test::TemporaryFolder home;
            QProcess bare;
            bare.setProcessEnvironment(ClientRun::benchEnvironment(home.path()));
            bare.start(QStringLiteral(SKYLOOM_BARE_WEBVIEW), {});
            bare.waitForReadyRead(60000);
            bareWebView = runSamplingMemory(static_cast<pid_t>(bare.processId()), 3000);
            bare.closeWriteChannel();
            bare.waitForFinished(10000);
        }
        report(state, "idle_percent_of_core", still.percentOfCore, stillFloor.percentOfCore);
        report(state, "60fps_small_changes_percent_of_core", busy.percentOfCore, busyFloor.percentOfCore);
        report(state, "peak_MiB", std::max(still.peakMiB, busy.peakMiB), bareWebView);
        state.counters["frame_buffers_MiB"] = 2.0 * head.width() * head.height() * 4 / kBytesPerMiB;
        state.counters["head_width"] = head.width();
        state.counters["head_height"] = head.height();
    }
}

// The busy session of the row above on a screen at 150 %, where the head, asked in logical pixels, is scaled to the
// screen: against the bare receiver that also scales each frame's changed regions onto a surface of the same size.
void scaledSession(benchmark::State& state, qreal ratio) {
    for (auto _ : state) {
        const auto busy = streamingUsage(kBusyIntervalMs, ratio);
        if (!busy) {
            state.SkipWithError("the client painted no picture");
            return;
        }
        const auto frames = headFrames(busy->head);
        PusherThread pusher(frames, kBusyIntervalMs);
        const auto floor =
            bareReceiverUsage(pusher.port(), kCpuSeconds, ScaledPaint{ratio, busy->head, frames.smallChangeRegion});
        report(state, "60fps_small_changes_percent_of_core", busy->usage.percentOfCore, floor.percentOfCore);
        state.counters["head_width"] = busy->head.width();
        state.counters["head_height"] = busy->head.height();
    }
}

int serveBareReceiver(quint16 port, const QString& caCertificate, const std::optional<ScaledPaint>& paint) {
    QImage picture;
    QImage surface;
    if (paint) {
        picture = QImage(paint->head, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        surface = QImage(paint->head * paint->ratio, QImage::Format_RGB32);
        surface.setDevicePixelRatio(paint->ratio);
        surface.fill(Qt::black);
    }
    const auto onFrame = [&] {
        if (!paint) {
            return;
        }
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const auto& rect : paint->region) {
            painter.drawImage(QRectF(rect), picture, QRectF(rect));
        }
    };
    std::unique_ptr<QWebSocket> socket(openBareReceiver(port, caCertificate, onFrame));
    QObject::connect(socket.get(), &QWebSocket::disconnected, qApp, &QCoreApplication::quit);
    return QApplication::exec();
}

// The main window is shown as its first page is set.
BENCHMARK_CAPTURE(startUpTo, window, std::string("Current view controller set to"), QStringList{"--plain-window"})
    ->Name("client start-up to main window shown")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(startUpTo, catalog, std::string("The catalog page shows"), QStringList{})
    ->Name("client start-up to catalog")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(firstFrame)->Name("first frame of a session")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(session)->Name("1080p session")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(scaledSession, at_150_percent, 1.5)
    ->Name("1080p session at 150 %")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace skyloom::bench

int main(int argc, char** argv) {
    skyloom::test::leaveTheDesktopSession();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc > 3 && std::strcmp(argv[1], skyloom::bench::kBareReceiver) == 0) {
        const auto arguments = QCoreApplication::arguments();
        return skyloom::bench::serveBareReceiver(
            static_cast<quint16>(std::atoi(argv[2])), QString::fromLocal8Bit(argv[3]),
            argc > 4 ? std::optional(skyloom::bench::ScaledPaint::fromArguments(arguments.mid(4))) : std::nullopt);
    }
    benchmark::Initialize(&argc, argv);
    skyloom::bench::BenchReport reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
