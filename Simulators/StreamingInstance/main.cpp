/*
 * Runs the simulated instance as a command-line program. The options are turned into settings for
 * the server and the agent, the server starts to listen, and its port is printed for whoever
 * started the process. From then on one event loop serves the socket notifier on standard input,
 * whose complete lines go to the console and whose answers go to standard output. The exit code is
 * 2 for a missing required option and 1 when listening fails.
 */
#include "QuaselInstanceAgent.h"
#include "StreamingInstanceConsole.h"
#include "StreamingInstanceServer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <iostream>
#include <memory>
#include <unistd.h>

using namespace skyloom::simulator;

namespace {

// The agent's accepted logon, when the operator gives one; the password is read from the environment so that it
// does not show in the process list.
QuaselAgentSettings agentSettings(const QCommandLineParser& parser) {
    QuaselAgentSettings settings;
    settings.logonUsername = parser.value("logon-user");
    settings.logonPassword = qEnvironmentVariable("SKYLOOM_INSTANCE_LOGON_PASSWORD");
    // Without the option the list keeps the default of the settings instead of being replaced by
    // an empty one.
    if (parser.isSet("application")) {
        settings.applications = parser.values("application");
    }
    return settings;
}

StreamingInstanceOptions instanceOptions(const QCommandLineParser& parser) {
    StreamingInstanceOptions options;
    options.sessionId = parser.value("session-id");
    options.authToken = parser.value("token");
    options.webUrlPath = parser.value("path");
    options.maxHeadWidth = parser.value("max-head-width").toUInt();
    options.maxHeadHeight = parser.value("max-head-height").toUInt();
    options.maxHeads = parser.value("max-heads").toUInt();
    options.storageFolder = parser.value("storage");
    // Text that is not a number converts to 0, which here means pictures as often as the client
    // takes them.
    options.frameIntervalMs = parser.value("frame-interval").toInt();
    options.wholePictureChanges = parser.isSet("whole-picture");
    return options;
}

} // namespace

// A simulated streaming instance for manual runs and the local demo. Commands are read from standard input, one
// per line; "help" lists them. It draws its display pictures off screen: it never shows a window.
int main(int argc, char** argv) {
    // The platform plugin is chosen while QGuiApplication is constructed, so the variable has to
    // be set before that. A value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("skyloom-instance-simulator");

    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated streaming instance (secure WebSocket) for tests and the local demo");
    parser.addHelpOption();
    parser.addOptions({
        {"port", "Port to listen on (0: any free port).", "port", "0"},
        {"address", "Address to listen on.", "address", "127.0.0.1"},
        {"certificate", "Server certificate chain (PEM).", "file"},
        {"key", "Server private key (PEM).", "file"},
        {"session-id", "The session this instance serves.", "id"},
        {"token", "The token that opens the session.", "token"},
        {"path", "WebSocket path (empty: any).", "path", ""},
        {"logon-user", "User name the agent accepts (password from SKYLOOM_INSTANCE_LOGON_PASSWORD).", "name"},
        {"application", "An application id the agent can launch (repeat; none: any).", "id"},
        {"storage", "Folder served as the session's remote storage (none: no storage).", "folder"},
        {"max-head-width", "Widest display head shown.", "pixels", "3840"},
        {"max-head-height", "Tallest display head shown.", "pixels", "2160"},
        {"max-heads", "Most display heads shown.", "count", "4"},
        {"frame-interval", "Milliseconds between pictures (0: as often as the client takes them).", "ms", "100"},
        {"whole-picture", "Change the whole picture every frame instead of small places."},
    });
    // Prints the help or an error and exits the process itself for --help or an unknown option.
    parser.process(app);
    for (const auto* required : {"certificate", "key", "session-id", "token"}) {
        // This tests that the option was given, not that its value has content.
        if (!parser.isSet(required)) {
            std::cerr << "Missing --" << required << "\n" << parser.helpText().toStdString();
            return 2;
        }
    }

    StreamingInstanceServer server(instanceOptions(parser));
    auto agent = std::make_shared<QuaselInstanceAgent>(agentSettings(parser));
    server.setAgent(agent);
    if (!server.listen(parser.value("certificate"), parser.value("key"), QHostAddress(parser.value("address")),
                       parser.value("port").toUShort())) {
        return 1;
    }
    // With port 0 the system picks the port, so this line is how a caller learns it; endl flushes
    // it at once even into a pipe.
    std::cout << "PORT " << server.port() << std::endl;

    StreamingInstanceConsole console(server, *agent);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds the bytes of a line whose end has not arrived yet. The lambda below captures it and
    // the other locals by reference, which works because they live until app.exec() has returned.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const auto count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // End of input or a read error. A descriptor at its end stays readable, so the notifier
        // would fire without pause if left on; the server keeps running without commands.
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, count);
        // One read may bring part of a line or several. "he" followed by "lp\nhelp\n" runs help
        // twice, and text after the last line break waits for more.
        for (auto end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            // Decoding waits for the whole line, so a UTF-8 character split between two reads
            // stays intact.
            const auto line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            std::cout << console.execute(line).toStdString() << std::endl;
        }
    });
    return app.exec();
}
