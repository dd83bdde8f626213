// Running a program of our own as a child process, for work that must not
// take the caller down with it (a game from a download, run on the
// simulated chip): its standard output is gathered, its standard error goes
// nowhere, and it is held to a wall-clock time and an amount of memory.
// One implementation per OS (childProcessPosix.cpp, childProcessWin32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChildLimits {
    double seconds = 60;                            // wall-clock time, then it is stopped
    std::uint64_t memoryBytes = 1024ull << 20;      // address space (Linux), committed memory (Windows)
};

struct ChildOutcome {
    enum class End {
        exited,     // it ended by itself with `status`
        crashed,    // a signal (Linux) or an exception (Windows) ended it: `status` says which
        timedOut,   // it ran past the time limit and was stopped
        notStarted  // it could not be started
    } end = End::notStarted;
    int status = 0;
    std::string output;  // what it wrote to its standard output
};

// Runs `arguments[0]` (a path, UTF-8) with the rest as its arguments and
// waits for it, within `limits`. Safe to call from several threads at once.
ChildOutcome runChild(const std::vector<std::string>& arguments, const ChildLimits& limits);
