#pragma once

#include <QObject>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skyloom::simulator {

class QuaselInstanceAgent;
class StreamingInstanceServer;

// The streaming instances behind the simulated portal's sessions: one
// simulated instance, with its agent, per session handed out, each on a free
// loopback port with a session id and connection token of its own. The
// instances live on a thread of their own with its event loop, from their
// start until their session ends or the fleet is destroyed. Any thread.
class PortalInstanceFleet {
public:
    // Where the client reaches one instance, and what opens its session.
    struct Instance {
        // "wss://<address>:<port>/<sessionId>/ws"
        std::string gatewayEndpoint;
        std::string sessionId;
        // A secret of the run: never printed.
        std::string token;
        int port = 0;
        // False once the instance has been stopped.
        bool running = true;
    };

    // Each instance serves `storageFolder` as its remote storage; empty for none.
    PortalInstanceFleet(std::string address, std::filesystem::path certificate, std::filesystem::path key,
                        std::filesystem::path storageFolder = {});
    ~PortalInstanceFleet();
    PortalInstanceFleet(const PortalInstanceFleet&) = delete;
    PortalInstanceFleet& operator=(const PortalInstanceFleet&) = delete;

    // Runs on each instance that starts from now on, on the instances' thread, before it listens: a test
    // connects to its signals there so that it misses nothing the first client does.
    void setInstanceSetUp(std::function<void(StreamingInstanceServer&)> setUp);
    // Starts a new instance; throws std::runtime_error when it cannot listen.
    Instance start();
    std::vector<Instance> instances() const;
    // Stops the instance of that session id: it ends its session, as an instance does whose user session was
    // ended, and takes no further connection. False when no running instance has the id.
    bool stop(const std::string& sessionId);
    // Runs the command on the instances' thread, with the instance started
    // n-th (from 0), and waits for it; false when there is no such instance.
    bool onInstance(std::size_t index, const std::function<void(StreamingInstanceServer&)>& command);
    // Runs an operator's console line (StreamingInstanceConsole) on the instance started last, and waits for its
    // answer; none when no instance has started.
    std::optional<std::string> command(const std::string& line);
    // A console line that each instance starting from now on runs before it listens; empty for none.
    void setStartCommand(std::string line);

private:
    const std::string fAddress;
    const std::filesystem::path fCertificate;
    const std::filesystem::path fKey;
    const std::filesystem::path fStorageFolder;
    QThread fThread;
    std::unique_ptr<QObject> fContext;
    mutable std::mutex fMutex;
    std::vector<Instance> fInstances;
    std::function<void(StreamingInstanceServer&)> fSetUp;
    std::string fStartCommand;
    int fStarted = 0;
    // Made, used and destroyed on fThread only.
    std::vector<std::unique_ptr<StreamingInstanceServer>> fServers;
    std::vector<std::shared_ptr<QuaselInstanceAgent>> fAgents;
};

} // namespace skyloom::simulator
