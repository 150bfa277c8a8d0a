#pragma once

namespace skyloom::test {

// Makes a test process that dies by a fatal signal (a bad access, an abort, a bad instruction) say where before it
// dies: it writes the test that was running and the faulting thread's frames, then has gdb, when installed, print
// every thread's stack with file and line from outside the process. The signal's default action follows, so the
// test still ends as a crash. Not installed in sanitizer builds, whose own reports say more, nor in death tests'
// children, whose deaths are expected.
void installCrashBacktrace(int argc, char** argv);

} // namespace skyloom::test
