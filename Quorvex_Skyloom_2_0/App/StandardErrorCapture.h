#pragma once

#include "Logging/LogManager.h"

#include <string>
#include <string_view>
#include <thread>

namespace skyloom {

// Sends everything any code of the process writes to standard error into the
// log: descriptor 2 becomes the write end of a pipe, and a reader thread logs
// each chunk it reads at error level, "StandardError received error: " + the
// chunk. Nothing read is written back to standard error: the logger writes to
// its files and standard output only (Qt's own messages go to the log through
// QtMessageLogHandler, never through standard error).
//
// The reader thread owns the pipe's read end; the object is made and
// destroyed on one thread. Destruction puts the original standard error back.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(LoggerPtr logger);
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    bool isCapturing() const { return fReader.joinable(); }

    // The chunk as text when it is 7-bit ASCII, else
    // "<Non-ascii data of size" + its byte count + ">\n".
    static std::string textOfChunk(std::string_view chunk);

private:
    void readChunks();

    LoggerPtr fLogger;
    int fReadEnd = -1;
    int fWriteEnd = -1;
    int fSavedStandardError = -1;
    // Written to when the reader is to stop.
    int fStopReadEnd = -1;
    int fStopWriteEnd = -1;
    std::thread fReader;
};

} // namespace skyloom
