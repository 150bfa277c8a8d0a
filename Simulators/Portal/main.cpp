/*
 * Runs the simulated portal from the command line. The options are turned into
 * PortalSimulatorOptions, a certificate is taken from them or made for the run, and the simulator
 * is constructed, which already starts serving on its own thread. The main thread then reads
 * console commands that act on the live server until "quit" or the end of input. The exit code is
 * 0 after a normal end, 1 after an exception and 2 when only one of certificate and key is given.
 */
#include "LoopbackCertificates.h"
#include "PortalSimulator.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace skyloom::simulator;

namespace {

// Any text other than "streaming" and "none", an empty one included, means catalog. The --handoff
// option and the console's "handoff" command share this rule.
PortalHandOff handOffOption(const QString& text) {
    if (text == "streaming") {
        return PortalHandOff::streaming;
    }
    return text == "none" ? PortalHandOff::none : PortalHandOff::catalog;
}

// Shown for every non-empty command that runConsole does not handle, which is how "help" works
// without a branch of its own.
void printHelp() {
    std::cout << "Commands:\n"
                 "  routes                      list the routes and their error variants\n"
                 "  variant <route> <variant>   none, 500, 404, 403, slow or never\n"
                 "  handoff <kind>              catalog, streaming or none\n"
                 "  requests                    the requests served so far\n"
                 "  instance <command>          a console command to the instance started last (instance help)\n"
                 "  instances <command>         a console command that each instance starting from now on runs\n"
                 "  quit\n";
}

// Reads console commands until "quit" or the end of input.
void runConsole(PortalSimulator& simulator) {
    std::string line;
    // The comma operator prints and flushes the prompt before each read, while the result of
    // getline alone decides whether the loop goes on. The end of input thus ends the console just
    // as "quit" does.
    while (std::cout << "> " << std::flush, std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        // A blank line leaves the command empty; it passes through all branches below without any
        // output.
        words >> command;
        if (command == "quit") {
            return;
        }
        if (command == "routes") {
            for (const auto& name : simulator.routes().routeNames()) {
                std::cout << name << " " << portalErrorVariantName(simulator.routes().errorVariant(name)) << "\n";
            }
        } else if (command == "variant") {
            std::string route;
            std::string name;
            words >> route >> name;
            const auto variant = portalErrorVariantNamed(name);
            // The variant is tested first, so it is dereferenced only when the name was known. An
            // unknown variant and a route that the simulator rejects give the same message.
            if (!variant || !simulator.setErrorVariant(route, *variant)) {
                std::cout << "unknown route or variant\n";
            }
        } else if (command == "handoff") {
            std::string kind;
            words >> kind;
            simulator.setHandOff(handOffOption(QString::fromStdString(kind)));
        } else if (command == "requests") {
            for (const auto& request : simulator.requests()) {
                std::cout << request.method << " " << request.path << " -> " << request.status << "\n";
            }
        } else if (command == "instance") {
            std::string rest;
            // Takes the remainder of the line with the space after the command word, so "instance
            // help" passes on " help".
            std::getline(words, rest);
            // The fleet pointer is null unless instances were asked for. That case and a fleet
            // that returns no answer end in the same message.
            const auto answer = simulator.instances() ? simulator.instances()->command(rest) : std::nullopt;
            std::cout << answer.value_or("no instance has started") << "\n";
        } else if (command == "instances" && simulator.instances()) {
            // Reached only with a fleet; without one the condition above fails and "instances"
            // prints the help instead.
            std::string rest;
            std::getline(words, rest);
            simulator.instances()->setStartCommand(rest);
        } else if (!command.empty()) {
            printHelp();
        }
    }
}

} // namespace

// A simulated portal for manual runs and the local demo. Without a certificate it makes a test CA for this run and
// prints where it is, so that the client can be told to trust it. Commands come from standard input; "help" lists
// them.
int main(int argc, char** argv) {
    // The instances it starts draw their test pictures with fonts, which needs a GUI application; it shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Qt picks its platform plugin while the application object is constructed, so this must
        // come before it. A platform already named in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("skyloom-portal-simulator");

    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated portal (page and HTTPS API) for tests and the local demo");
    parser.addHelpOption();
    parser.addOptions({
        {"port", "Port to listen on (0: any free port).", "port", "0"},
        {"address", "Address to listen on.", "address", "127.0.0.1"},
        {"certificate", "Server certificate chain (PEM); none: a test CA made for this run.", "file"},
        {"key", "Server private key (PEM).", "file"},
        {"host", "Host name under which the client reaches the portal.", "host", "portal-alpha.skyloom.test"},
        {"handoff", "What the portal page hands over: catalog, streaming or none.", "kind", "catalog"},
        {"fleet", "Fleet name.", "name", "demo-fleet"},
        {"region", "Region.", "region", "region-a"},
        {"user", "User name.", "name", "demo-user"},
        {"gateway", "The streaming instance's secure WebSocket URL.", "url", "wss://gateway.skyloom.test:8443/ws"},
        {"instance-session", "The session id the streaming instance serves.", "id", "session-1"},
        {"describes-until-active", "Describes a launched session stays CREATING.", "count", "2"},
        {"start-instances", "Start a simulated streaming instance for each launched session (instead of --gateway)."},
        {"launch-app", "Application the catalog hand-off launches at once (none: the user picks one).", "id"},
        {"updates", "Folder whose files are served under /installers/ (an update feed).", "folder"},
        {"instance-storage", "Folder the started instances serve as the session's file storage (none: no storage).",
         "folder"},
    });
    // Handles --help and malformed options itself by printing a text and ending the process, so
    // the code below sees only options that parsed.
    parser.process(app);

    PortalSimulatorOptions options;
    options.address = parser.value("address").toStdString();
    // toInt gives 0 for text that is no number, and port 0 means any free port.
    options.port = parser.value("port").toInt();
    options.portalHost = parser.value("host").toStdString();
    options.handOff = handOffOption(parser.value("handoff"));
    options.fleetName = parser.value("fleet").toStdString();
    options.region = parser.value("region").toStdString();
    options.userName = parser.value("user").toStdString();
    options.gatewayEndpoint = parser.value("gateway").toStdString();
    options.instanceSessionId = parser.value("instance-session").toStdString();
    options.describesUntilActive = parser.value("describes-until-active").toInt();
    options.startInstances = parser.isSet("start-instances");
    // Options declared without a default, such as this one and the two folders below, yield an
    // empty string when not given, which the simulator's options define as none.
    options.launchAppId = parser.value("launch-app").toStdString();
    options.updateFolder = parser.value("updates").toStdString();
    options.instanceStorageFolder = parser.value("instance-storage").toStdString();
    // Read from the environment, so the token does not have to appear on the command line. The
    // default applies only when the variable is not set.
    options.instanceToken = qEnvironmentVariable("SKYLOOM_INSTANCE_TOKEN", "instance-token").toStdString();

    // Declared outside the try block so that it outlives the simulator. Its destructor deletes the
    // folder, so a CA and key made here last no longer than the run.
    QTemporaryDir certificateFolder;
    // Two flags differ only when exactly one of them is set. After this check, testing for the
    // certificate alone is enough to know that both were given.
    if (parser.isSet("certificate") != parser.isSet("key")) {
        std::cerr << "Give both --certificate and --key, or neither\n";
        return 2;
    }
    try {
        if (parser.isSet("certificate")) {
            options.certificate = parser.value("certificate").toStdString();
            options.key = parser.value("key").toStdString();
        } else {
            const auto made = LoopbackCertificates::makeIn(certificateFolder.path().toStdString());
            options.certificate = made.serverCertificate;
            options.key = made.serverKey;
            std::cout << "Test CA of this run: " << made.caCertificate.string() << "\n";
        }
        // A failure to bind throws and ends in the handler below with exit code 1. The simulator
        // takes the options by value, so they can still be printed afterwards. With port 0 the
        // page's address is known only now, which is why it is printed after construction.
        PortalSimulator simulator(options);
        std::cout << "Portal page: " << simulator.portalUrl() << "\n";
        std::cout << "(" << options.portalHost << " must resolve to " << options.address << ")\n";
        // Blocks until the console ends; the simulator is then destroyed at the end of the try
        // block, which stops the serving. No Qt event loop runs on this thread.
        runConsole(simulator);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
