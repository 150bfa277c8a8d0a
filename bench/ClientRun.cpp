/*
 * Runs the client as a child process against a portal simulated in this process and reads its
 * progress from its log files. The constructor lays everything down first: portal, settings files
 * and environment, and only then starts the executable. After that the log files under the
 * temporary home are how the client's progress is learned, by polling for a line and turning its
 * timestamp into epoch milliseconds. Those times compare directly with the recorded start time,
 * since both count from the epoch.
 */
#include "ClientRun.h"

#include "PortalInstanceFleet.h"
#include "StreamingInstanceServer.h"
#include "TestSupport/TestCertificates.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace skyloom::bench {

namespace {

// The portal's options, the deployment settings and the web engine's resolver rule must all carry
// this same name.
constexpr const char* kClientRunPortalHost = "portal-alpha.skyloom.test";

// "yyyy-MM-dd HH:mm:ss.SSS" at the start of a log line, written in UTC (the client runs with TZ=UTC), as ms since
// the epoch.
std::optional<std::int64_t> clientRunLineTime(const std::string& line) {
    std::tm parts{};
    int millis = 0;
    // All seven numbers must be read, so a line without a full timestamp gives none.
    if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis) != 7) {
        return std::nullopt;
    }
    // A tm counts years from 1900 and months from 0, so 1970-01 becomes 70 and 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm reads the parts as UTC whatever this process's own time zone: "1970-01-01
    // 00:00:01.250" gives 1 * 1000 + 250 = 1250.
    return static_cast<std::int64_t>(timegm(&parts)) * 1000 + millis;
}

} // namespace

ClientRun::ClientRun(Setup setup) {
    const auto& certificates = test::TestCertificates::shared();
    simulator::PortalSimulatorOptions options;
    options.certificate = certificates.serverCertificate;
    options.key = certificates.serverKey;
    options.portalHost = kClientRunPortalHost;
    options.launchAppId = setup.launchApp;
    options.startInstances = true;
    options.describesUntilActive = 0;
    fPortal = std::make_unique<simulator::PortalSimulator>(options);
    // The interval is captured by value because the setup is gone once the constructor returns,
    // while the portal keeps the function.
    fPortal->instances()->setInstanceSetUp(
        [interval = setup.frameIntervalMs](simulator::StreamingInstanceServer& server) {
            server.setFrameInterval(interval);
        });

    const auto home = fHome.path();
    const auto config = home / "config" / "skyloom";
    std::filesystem::create_directories(config);
    // Written after the portal is made, because the Resolve entry needs its port.
    test::writeFile(config / "deployment.ini", std::string("[Service]\nPortalStageHosts=") + kClientRunPortalHost +
                                                   "\n[Trust]\nExtraCaBundle=" + certificates.caCertificate.string() +
                                                   "\n[Network]\nResolve=" + kClientRunPortalHost + ":" +
                                                   std::to_string(fPortal->port()) + ":127.0.0.1\n");
    QSettings defaults(QString::fromStdString((config / "UserDefaults.ini").string()), QSettings::IniFormat);
    defaults.setValue(QStringLiteral("EndUserAgreementAccepted"), true);
    if (!setup.fullHdUserCategory.empty()) {
        // The key holds the category's SHA-256 as 64 hex digits, so a category differing in one
        // character names another setting.
        const auto digest =
            QCryptographicHash::hash(QByteArray::fromStdString(setup.fullHdUserCategory), QCryptographicHash::Sha256)
                .toHex();
        defaults.setValue(QStringLiteral("DisplayResolution-") + QString::fromLatin1(digest),
                          QStringLiteral(R"({"Name":"1920 x 1080","Size":[1920,1080],"Tag":4})"));
    }
    // Puts the settings on disk before the client starts; the object itself lives until the
    // constructor ends, which would be too late.
    defaults.sync();

    auto environment = benchEnvironment(home, setup.screenRatio);
    // insert replaces a value, so the flags set by benchEnvironment are read back and extended.
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")) +
                           QStringLiteral(" --host-resolver-rules=\"MAP %1 127.0.0.1\"").arg(kClientRunPortalHost));
    fClient.setProcessEnvironment(environment);
    fClient.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fClient.setStandardOutputFile(QString::fromStdString((home / "client-output.txt").string()));
    const auto launchUrl =
        QStringLiteral("skyloom:") + QString::fromLatin1(QByteArray::fromStdString(fPortal->portalUrl()).toBase64());
    // Taken before the start, so that times measured from it include launching the process.
    fStartedAt = QDateTime::currentMSecsSinceEpoch();
    fClient.start(QStringLiteral(SKYLOOM_CLIENT_EXECUTABLE), {launchUrl});
    if (!fClient.waitForStarted()) {
        throw std::runtime_error("the client did not start");
    }
}

// Asks the client to end and kills it after ten seconds. This runs before the members are
// destroyed, so the portal and the home folder still exist while the client shuts down.
ClientRun::~ClientRun() {
    if (fClient.state() != QProcess::NotRunning) {
        fClient.terminate();
        if (!fClient.waitForFinished(10000)) {
            fClient.kill();
            fClient.waitForFinished();
        }
    }
}

// Takes each value from after its "name: " up to the next comma or closing parenthesis.
// "(nimbaraAccountId: 12, stackName: main, userName: ann)" gives "12:main:ann"; a name that is
// absent leaves its part empty.
std::string ClientRun::userCategoryOf(const std::string& startLine) {
    const auto text = QString::fromStdString(startLine);
    const auto field = [&text](const QString& name) {
        return text.section(name + QStringLiteral(": "), 1).section(QRegularExpression(QStringLiteral("[,)]")), 0, 0);
    };
    return (field(QStringLiteral("nimbaraAccountId")) + ":" + field(QStringLiteral("stackName")) + ":" +
            field(QStringLiteral("userName")))
        .toStdString();
}

// Zero while the client is not running.
pid_t ClientRun::pid() const {
    return static_cast<pid_t>(fClient.processId());
}

QProcessEnvironment ClientRun::benchEnvironment(const std::filesystem::path& home, qreal screenRatio) {
    const auto path = [&home](const char* relative) {
        return QString::fromStdString((home / relative).string());
    };
    for (const auto* folder : {"config", "data", "cache", "runtime"}) {
        std::filesystem::create_directories(home / folder);
    }
    // A runtime directory has to be accessible to its owner alone.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const auto screens = home / "screens.json";
    // The ratio goes into pixels and dots per inch together, while dpr stays 1. At 1.5 the screen
    // is 2880x1620 with 144 dpi over a base of 96, which is again 1920x1080 logical pixels.
    test::writeFile(screens, QStringLiteral(R"({"screens":[{"name":"bench","x":0,"y":0,"width":%1,"height":%2,)"
                                            R"("logicalDpi":%3,"logicalBaseDpi":96,"dpr":1}]})")
                                 .arg(qRound(1920 * screenRatio))
                                 .arg(qRound(1080 * screenRatio))
                                 .arg(96 * screenRatio)
                                 .toStdString());

    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + QString::fromStdString(screens.string()));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--disable-gpu --disable-background-networking --disable-component-update "
                                      "--no-first-run"));
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0) {
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    return environment;
}

std::filesystem::path ClientRun::logFile(const std::string& label) const {
    // Any label but "zentra" is looked up in the client's folder. The path starts at "data"
    // because XDG_DATA_HOME points there.
    const auto folder = label == "zentra" ? "logs/zentra" : "logs/client";
    return fHome.path() / "data" / "skyloom" / folder / (label + ".log");
}

// Each call reads the log from its beginning, so a line written before the call is found too, and
// repeating a call returns the same first match.
std::optional<ClientRun::LogLine> ClientRun::waitForLine(const std::string& label, const std::string& text,
                                                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::streamoff readUpTo = 0;
    std::string partial;
    while (std::chrono::steady_clock::now() < deadline && fClient.state() == QProcess::Running) {
        // Opened anew on each pass, as the file may not exist yet; reading resumes at the offset
        // reached before.
        std::ifstream log(logFile(label), std::ios::binary);
        if (log) {
            log.seekg(readUpTo);
            std::string chunk((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            readUpTo += static_cast<std::streamoff>(chunk.size());
            partial += chunk;
            std::size_t start = 0;
            for (auto end = partial.find('\n'); end != std::string::npos; end = partial.find('\n', start)) {
                const auto line = partial.substr(start, end - start);
                start = end + 1;
                // A line that holds the text but has no leading timestamp is passed over.
                const auto time = line.find(text) != std::string::npos ? clientRunLineTime(line) : std::nullopt;
                if (time) {
                    return LogLine{*time, line};
                }
            }
            // Keeps an unfinished last line until its rest arrives: of "ab\ncd", "cd" stays.
            partial.erase(0, start);
        }
        // Events must run during the wait, since Qt objects on this thread, fClient among them,
        // depend on them to notice changes.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return std::nullopt;
}

} // namespace skyloom::bench
