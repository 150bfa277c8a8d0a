#pragma once

#include "ZentraCocoaClient.h"

#include <QProcess>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

namespace skyloom::bench {

// A simulated instance in a process of its own (this program, started with --serve-instance) and a client of it
// in this one, streaming heads into widgets on this thread, with an echo channel to measure round trips.
class BenchSession {
public:
    struct Setup {
        int heads = 1;
        QSize headSize{1920, 1080};
        bool wholePictureChanges = false;
    };

    static constexpr const char* kServeInstance = "--serve-instance";
    // The instance's side: serves until its standard input closes.
    static int serveInstance(int argc, char** argv);

    explicit BenchSession(Setup setup);
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // Maps the heads onto widgets: the instance starts streaming.
    void startStreaming();
    // Lets frames flow for the time, then the frames per second of each head (median of the seconds sampled).
    double framesPerSecondPerHead(int seconds);
    // Channel round trips in milliseconds, one after the other, frames flowing meanwhile if streaming.
    std::vector<double> roundTrips(int count);
    // Runs this thread's events for the time.
    static void run(int milliseconds);

private:
    Setup fSetup;
    QProcess fInstance;
    std::shared_ptr<zentra::ZentraCocoaClient> fClient;
    std::vector<std::unique_ptr<QWidget>> fWidgets;
};

} // namespace skyloom::bench
