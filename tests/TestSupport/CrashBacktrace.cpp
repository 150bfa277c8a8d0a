#include "TestSupport/CrashBacktrace.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKYLOOM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SKYLOOM_SANITIZED 1
#endif
#endif

namespace skyloom::test {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// gdb reads the symbols of every library the web engine brings; past this it is stopped and the test still dies.
constexpr unsigned kDebuggerSeconds = 90;
constexpr int kOwnFrames = 64;

// Everything the handler uses is made before any signal: it may only call async-signal-safe functions.
char gProcessId[24];
char gDebugger[512];
char gCurrentTest[512] = "(no test running)";
std::atomic_flag gReporting = ATOMIC_FLAG_INIT;
pid_t gInstalledIn = 0;
// The process's standard error as the test started: the client under test redirects descriptor 2 into a pipe that
// its own thread drains into the log, and a dying process drains nothing.
int gReport = STDERR_FILENO;

void writeText(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(gReport, text.data(), text.size());
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

void writeNumber(unsigned long value, unsigned base = 10) {
    char digits[24];
    int length = 0;
    do {
        digits[length++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    if (base == 16) {
        writeText("0x");
    }
    while (length > 0) {
        writeText(std::string_view(&digits[--length], 1));
    }
}

void runDebugger() {
    char* const arguments[] = {gDebugger,
                               const_cast<char*>("-nx"),
                               const_cast<char*>("-batch"),
                               const_cast<char*>("-iex"),
                               const_cast<char*>("set print thread-events off"),
                               const_cast<char*>("-p"),
                               gProcessId,
                               const_cast<char*>("-ex"),
                               const_cast<char*>("thread apply all bt 60"),
                               nullptr};
    const pid_t child = _Fork();
    if (child == 0) {
        dup2(gReport, STDOUT_FILENO);
        dup2(gReport, STDERR_FILENO);
        alarm(kDebuggerSeconds);
        execv(gDebugger, arguments);
        _exit(127);
    }
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void onFatalSignal(int signalNumber, siginfo_t* info, void*) {
    // A forked death-test child shares this handler; its death is the test's expectation.
    if (getpid() != gInstalledIn) {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    if (gReporting.test_and_set()) {
        // Another thread is already reporting; the report ends the process.
        for (;;) {
            pause();
        }
    }
    writeText("\n*** Test process died by signal ");
    writeNumber(static_cast<unsigned long>(signalNumber));
    writeText(" (");
    writeText(sigabbrev_np(signalNumber) ? sigabbrev_np(signalNumber) : "?");
    writeText(") in ");
    writeText(gCurrentTest);
    writeText(", thread ");
    writeNumber(static_cast<unsigned long>(gettid()));
    writeText(", fault address ");
    writeNumber(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16);
    writeText("\n*** The faulting thread's frames:\n");
    void* frames[kOwnFrames];
    backtrace_symbols_fd(frames, backtrace(frames, kOwnFrames), gReport);
    if (gDebugger[0] != '\0') {
        writeText("*** Every thread's stack, as gdb reads it (the faulting thread is the one in the signal handler):\n");
        runDebugger();
    }
    writeText("*** End of the crash report\n");
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

class CurrentTestRecorder : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override {
        std::snprintf(gCurrentTest, sizeof gCurrentTest, "%s.%s", test.test_suite_name(), test.name());
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        std::snprintf(gCurrentTest, sizeof gCurrentTest, "(between tests, after %s.%s)", test.test_suite_name(),
                      test.name());
    }
};

bool isDeathTestChild(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::string_view(argv[index]).find("internal_run_death_test") != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

void installCrashBacktrace(int argc, char** argv) {
#ifdef SKYLOOM_SANITIZED
    (void)argc;
    (void)argv;
#else
    if (isDeathTestChild(argc, argv)) {
        return;
    }
    gInstalledIn = getpid();
    if (const int report = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0); report >= 0) {
        gReport = report;
    }
    std::snprintf(gProcessId, sizeof gProcessId, "%d", static_cast<int>(gInstalledIn));
    const auto debugger = QStandardPaths::findExecutable("gdb").toStdString();
    if (debugger.size() < sizeof gDebugger) {
        std::memcpy(gDebugger, debugger.c_str(), debugger.size() + 1);
    }
    // Where the kernel restricts tracing to a process's ancestors, the debugger still needs to attach.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // The first call loads the unwinder, which must not happen inside the handler.
    void* frame = nullptr;
    backtrace(&frame, 1);
    // A stack overflow still reaches the handler on the main thread.
    static char alternateStack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kFatalSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    testing::UnitTest::GetInstance()->listeners().Append(new CurrentTestRecorder);
#endif
}

} // namespace skyloom::test
