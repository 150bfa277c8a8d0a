/*
 * Implements the shared helpers of the plug-in tests: a connected client, delegates that record
 * what they are told, and access to the default log file. Reports may come from any thread, so
 * each delegate guards its records with a mutex and its readers return copies.
 */
#include "MirelClientProtocols/Plugins/PluginTestSupport.h"

#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"

#include <QCoreApplication>
#include <QThread>

namespace skyloom::test {

namespace {

// Needs a living QCoreApplication, whose thread counts as the main one.
bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// The client is made from the instance, so instance must stay declared before client in the class.
ConnectedInstance::ConnectedInstance(simulator::StreamingInstanceOptions options)
    : instance(LoopbackInstance::Certificate::Trusted, std::move(options)), client(instance.makeClient()) {}

bool ConnectedInstance::connect() {
    // Without a client this returns false and the probe is not used.
    return client && probe.connect(*client);
}

void RecordingAVDelegate::onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    std::lock_guard lock(fMutex);
    fAudio.push_back(stateChange->getNewState());
    // Once set, the flag stays set, so a single report off the main thread is remembered.
    fOffMain = fOffMain || !onMainThread();
}

void RecordingAVDelegate::onWebcamStateChange(const std::string& name,
                                              const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    std::lock_guard lock(fMutex);
    fWebcam.push_back({name, stateChange->getNewState()});
    fOffMain = fOffMain || !onMainThread();
}

std::vector<ProtocolAVState> RecordingAVDelegate::audioReports() const {
    std::lock_guard lock(fMutex);
    return fAudio;
}

std::vector<RecordingAVDelegate::Report> RecordingAVDelegate::webcamReports() const {
    std::lock_guard lock(fMutex);
    return fWebcam;
}

bool RecordingAVDelegate::waitForAudioReports(size_t count) const {
    // Holds no lock itself, since audioReports() takes the mutex on each check and the delegate
    // must be able to add reports in between.
    return waitUntil([&] { return audioReports().size() >= count; });
}

bool RecordingAVDelegate::waitForWebcamReports(size_t count) const {
    return waitUntil([&] { return webcamReports().size() >= count; });
}

bool RecordingAVDelegate::reportedOnMainThread() const {
    std::lock_guard lock(fMutex);
    // Also true when nothing was reported, so wait for a report first.
    return !fOffMain;
}

void RecordingNotificationDelegate::onHandleFilePrintedNotification(const std::string& resourceId) {
    std::lock_guard lock(fMutex);
    fAnnounced.push_back(resourceId);
    // Records the opposite of the audio and webcam flag: one notice on the main thread is enough
    // to set it.
    fOnMain = fOnMain || onMainThread();
}

std::vector<std::string> RecordingNotificationDelegate::announced() const {
    std::lock_guard lock(fMutex);
    return fAnnounced;
}

bool RecordingNotificationDelegate::announcedOnMainThread() const {
    std::lock_guard lock(fMutex);
    return fOnMain;
}

DefaultLogFile::DefaultLogFile() {
    // Set before initialize(), so that the relative folder logs/client is placed under the
    // temporary home.
    LogManager::setHomeDirectory(fHome.path());
    LogManager::initialize("skyloom-client-manager", {{"skyloom-client-manager", "logs/client"}}, LogLevel::Trace);
}

std::string DefaultLogFile::text() const {
    // Log lines are written through a queue; reading before it is idle could miss the latest ones.
    LogWriteQueue::shared().waitUntilIdle();
    const auto file = fHome.file("logs/client/skyloom-client-manager.log");
    // No file yet counts as an empty log.
    return std::filesystem::exists(file) ? readFile(file) : std::string();
}

} // namespace skyloom::test
