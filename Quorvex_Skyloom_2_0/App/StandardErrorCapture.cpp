/*
 * Redirects descriptor 2 into a pipe and logs what arrives there from a thread of its own. The
 * constructor makes two pipes, saves the old standard error, switches the descriptor and starts
 * the reader last; the destructor undoes this in an order that lets the reader drain the pipe
 * first. The second pipe exists only to wake the reader for the stop. The two threads share the
 * descriptors, which stay unchanged while the reader uses them, apart from the write end, which
 * the reader never touches.
 */
#include "App/StandardErrorCapture.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace skyloom {

namespace {

// The most one read takes, and so the most one log entry holds: 65536 bytes. Longer output is
// logged in several entries.
constexpr std::size_t kChunkSize = 64 * 1024;

// Resetting to -1 makes a second call do nothing, so the destructor can close the write end early
// and still run through the whole list.
void closeIfOpen(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

} // namespace

StandardErrorCapture::StandardErrorCapture(LoggerPtr logger) : fLogger(std::move(logger)) {
    int pipeEnds[2];
    int stopEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        LOG_ERROR(fLogger, "Standard error cannot be captured: no pipe could be made (errno {})", errno);
        // The fields are still -1 and no thread runs, so isCapturing() is false and the destructor
        // has nothing to undo.
        return;
    }
    if (::pipe2(stopEnds, O_CLOEXEC) != 0) {
        LOG_ERROR(fLogger, "Standard error cannot be captured: no pipe could be made (errno {})", errno);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return;
    }
    fReadEnd = pipeEnds[0];
    fWriteEnd = pipeEnds[1];
    fStopReadEnd = stopEnds[0];
    fStopWriteEnd = stopEnds[1];
    // Has to come before the dup2, which replaces descriptor 2. The result is -1 when standard
    // error was closed, and the destructor then puts nothing back.
    fSavedStandardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(fWriteEnd, STDERR_FILENO);
    fReader = std::thread([this] { readChunks(); });
}

StandardErrorCapture::~StandardErrorCapture() {
    if (fReader.joinable()) {
        if (fSavedStandardError >= 0) {
            ::dup2(fSavedStandardError, STDERR_FILENO);
        }
        // What was written before the switch back is still read and logged.
        closeIfOpen(fWriteEnd);
        const char stop = 0;
        // The reader cannot count on the end of the pipe to stop it: a child process that
        // inherited descriptor 2 may still hold a write end open. One byte in the stop pipe wakes
        // it in any case.
        [[maybe_unused]] const auto written = ::write(fStopWriteEnd, &stop, 1);
        fReader.join();
    }
    closeIfOpen(fSavedStandardError);
    closeIfOpen(fReadEnd);
    closeIfOpen(fWriteEnd);
    closeIfOpen(fStopReadEnd);
    closeIfOpen(fStopWriteEnd);
}

// One byte above 0x7F replaces the whole chunk: the two UTF-8 bytes of "é" give "<Non-ascii data
// of size2>", with no space before the number. An empty chunk gives an empty string.
std::string StandardErrorCapture::textOfChunk(std::string_view chunk) {
    const bool ascii =
        std::all_of(chunk.begin(), chunk.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x7F; });
    if (ascii) {
        return std::string(chunk);
    }
    return "<Non-ascii data of size" + std::to_string(chunk.size()) + ">\n";
}

void StandardErrorCapture::readChunks() {
    std::array<char, kChunkSize> buffer;
    bool stopping = false;
    for (;;) {
        std::array<pollfd, 2> watched{pollfd{fReadEnd, POLLIN, 0}, pollfd{fStopReadEnd, POLLIN, 0}};
        // Once asked to stop, only what is already in the pipe is read.
        if (::poll(watched.data(), watched.size(), stopping ? 0 : -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The stop byte is never read, and the flag stays set once seen. If output and the stop
        // byte arrive together, the output is logged first; the next poll does not wait, and the
        // loop ends when it finds the pipe empty.
        stopping = stopping || (watched[1].revents & POLLIN) != 0;
        // POLLHUP counts as readable so that the read below returns 0 and ends the loop; ignoring
        // it would make poll return at once again and again.
        if ((watched[0].revents & (POLLIN | POLLHUP)) == 0) {
            if (stopping) {
                return;
            }
            continue;
        }
        const auto count = ::read(fReadEnd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        LOG_ERROR(fLogger, "StandardError received error: {}",
                  textOfChunk(std::string_view(buffer.data(), static_cast<std::size_t>(count))));
    }
}

} // namespace skyloom
