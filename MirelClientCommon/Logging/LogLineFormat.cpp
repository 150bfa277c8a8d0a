/*
 * Turns times, messages and thread identities into the text of log lines and archive names. A line
 * grows by appending to a caller's buffer, with the message reduced to a single line of limited
 * length. The calendar part of a time stamp and the thread's name are kept per thread, so later
 * lines on that thread reuse them.
 */
#include "Logging/LogLineFormat.h"

#include <fmt/format.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>

namespace skyloom {

namespace {
// localtime_r fills a struct of the caller's, where localtime would share one between threads.
std::tm localTime(LogLineFormat::Clock::time_point time) {
    const auto seconds = LogLineFormat::Clock::to_time_t(time);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

// A thread that was never named carries the name of the thread that started
// it, which is in most cases the main thread's: that is no name of its own.
const std::string& inheritedThreadName() {
    // /proc/self/comm holds the main thread's name. It is read once, at the first call, so a later
    // rename is not noticed here.
    static const std::string name = [] {
        std::ifstream comm("/proc/self/comm");
        std::string text;
        std::getline(comm, text);
        return text;
    }();
    return name;
}

} // namespace

std::string LogLineFormat::timestamp(Clock::time_point time) {
    fmt::memory_buffer text;
    appendTimestamp(text, time);
    return fmt::to_string(text);
}

void LogLineFormat::appendTimestamp(fmt::memory_buffer& text, Clock::time_point time) {
    struct SecondText {
        std::time_t second = -1;
        std::string text;
    };
    thread_local SecondText cached;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // The remainder is moved into 0..999 so that times before 1970 round down as well: -1500 ms
    // becomes second -2 plus 500 ms.
    const auto withinSecond = ((millis % 1000) + 1000) % 1000;
    const auto second = static_cast<std::time_t>((millis - withinSecond) / 1000);
    if (second != cached.second) {
        const auto parts = localTime(Clock::from_time_t(second));
        // The cached text ends with the dot, so that only the milliseconds remain to be appended
        // for each line.
        cached.text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.", parts.tm_year + 1900, parts.tm_mon + 1,
                                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        cached.second = second;
    }
    text.append(cached.text);
    // Always three digits, with leading zeros: 47 ms gives '0', '4', '7'.
    const char digits[3] = {static_cast<char>('0' + withinSecond / 100),
                            static_cast<char>('0' + withinSecond / 10 % 10),
                            static_cast<char>('0' + withinSecond % 10)};
    text.append(digits, digits + 3);
}

namespace {
bool isLogLineControl(char c) {
    // Compared as unsigned, because UTF-8 bytes from 0x80 up can be negative as plain char and
    // would then count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

void appendLogLineEscape(fmt::memory_buffer& text, char c) {
    switch (c) {
    case '\n':
        text.append(std::string_view("\\n"));
        return;
    case '\r':
        text.append(std::string_view("\\r"));
        return;
    case '\t':
        text.append(std::string_view("\\t"));
        return;
    default:
        fmt::format_to(fmt::appender(text), "\\x{:02x}", static_cast<unsigned char>(c));
    }
}
} // namespace

void LogLineFormat::appendMessage(fmt::memory_buffer& text, std::string_view message) {
    // A message may end with its own line break (a chunk of standard error does): the line ends there anyway.
    while (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    auto kept = message.substr(0, std::min(message.size(), kMaxMessageBytes));
    // Never half a character: continuation bytes of the first byte left out go too.
    while (kept.size() < message.size() && !kept.empty() &&
           (static_cast<unsigned char>(message[kept.size()]) & 0xC0) == 0x80) {
        // For example, a three-byte character starting at byte 8190 crosses the limit of 8192:
        // bytes 8192 and 8191 are continuation bytes, so kept shrinks to 8190 bytes and ends just
        // before the character.
        kept.remove_suffix(1);
    }
    // Runs without control characters, nearly always the whole message, are copied in one piece.
    auto rest = kept;
    while (!rest.empty()) {
        const auto control = std::find_if(rest.begin(), rest.end(), isLogLineControl);
        text.append(rest.data(), rest.data() + (control - rest.begin()));
        if (control == rest.end()) {
            break;
        }
        appendLogLineEscape(text, *control);
        // Drops the copied run together with the one escaped character, so each pass moves forward
        // even when two control characters are adjacent.
        rest.remove_prefix(static_cast<std::size_t>(control - rest.begin()) + 1);
    }
    // Both sizes count bytes before escaping and without the trailing line breaks, so the escaped
    // text itself can be longer than the limit.
    if (kept.size() < message.size()) {
        fmt::format_to(fmt::appender(text), " ... ({} more bytes left out)", message.size() - kept.size());
    }
}

std::string LogLineFormat::archiveSuffix(Clock::time_point time) {
    const auto parts = localTime(time);
    return fmt::format("_{:04}-{:02}-{:02}_{:02}{:02}{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_hour, parts.tm_min, parts.tm_sec);
}

namespace {
std::string currentThreadName() {
    // On Linux the main thread's id equals the process id.
    if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) {
        return "main";
    }
    char name[64] = {};
    // An inherited name would be the same for many threads, so such a thread is shown by its
    // pthread_self value in hexadecimal instead.
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) == 0 && name[0] != '\0' &&
        name != inheritedThreadName()) {
        return name;
    }
    return fmt::format("{:#x}", static_cast<unsigned long>(pthread_self()));
}
} // namespace

const std::string& LogLineFormat::threadName() {
    thread_local const std::string name = currentThreadName();
    return name;
}

} // namespace skyloom
