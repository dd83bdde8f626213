/*
 * Forks, points the child's standard output at a pipe and its standard error at /dev/null, sets
 * its limits and executes the program. The parent gathers the pipe until it ends or the deadline
 * passes, then reaps the child and sorts its wait status into an outcome. Early returns leave the
 * outcome at notStarted.
 */
#include "childProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

// An address-space limit would take the room the sanitizers reserve.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KIV_ADDRESS_SANITIZER 1
#endif

ChildOutcome runChild(const std::vector<std::string>& arguments, const ChildLimits& limits)
{
    ChildOutcome outcome;
    if (arguments.empty()) return outcome;
    std::vector<char*> argv;
    // Built before the fork, as allocating after it could deadlock on a lock another thread held.
    // The pointers borrow from the caller's strings.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps the pipe out of programs that other threads start; the dup2 copy in the
    // child loses the flag and stays open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only what is safe between fork and exec in a program with threads.
        dup2(pipeEnds[1], STDOUT_FILENO);
        if (devNull >= 0) dup2(devNull, STDERR_FILENO);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
#ifndef KIV_ADDRESS_SANITIZER
        const rlimit memory{limits.memoryBytes, limits.memoryBytes};
        setrlimit(RLIMIT_AS, &memory);
#endif
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end.
    close(pipeEnds[1]);
    if (devNull >= 0) close(devNull);
    if (pid < 0) {
        close(pipeEnds[0]);
        return outcome;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd watch{pipeEnds[0], POLLIN, 0};
        // Capping at 1000 ms keeps the value within int; a wait that runs out just goes round to
        // check the deadline again.
        const int ready = poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the end: it closed its output, or ended
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Checked first, since the kill would otherwise read as a crash by SIGKILL.
    if (timedOut) {
        outcome.end = ChildOutcome::End::timedOut;
    } else if (WIFSIGNALED(status)) {
        outcome.end = ChildOutcome::End::crashed;
        outcome.status = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && outcome.output.empty()) {
        // 127 is the status the child gives when execv returns.
        outcome.end = ChildOutcome::End::notStarted;
    } else {
        outcome.end = ChildOutcome::End::exited;
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}
