#pragma once

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

// For a child a test has just forked (call it first thing in the child): it is killed when
// the test process goes, however it goes. An X server or window manager left behind by a
// test that crashed keeps the test's output open, and ctest would wait for it until its own
// time-out instead of reporting the crash. `test` is the test's pid, taken before the fork.
inline void EndWithTheTest(pid_t test)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test) // the test went before the line above took effect
        ::_exit(1);
}
