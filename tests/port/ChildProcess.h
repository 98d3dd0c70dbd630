// Runs a piece of a test in a child process: the child has the program's static state (the
// database session, kept writes, the log sink) to itself, holds none of the test's locks, can
// give up root, and may be killed. What it writes to `out` comes back to the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace PortTest {

struct ChildResult {
    bool exited = false; // ended by _exit, with its status
    int status = -1;
    int signal = 0;      // the signal that ended it, else 0
    std::string out;
};

// Waits for the child to end and says how it did.
inline void waitForChild(pid_t child, ChildResult& result) {
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        result.exited = WIFEXITED(status);
        result.status = result.exited ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
}

// With dropRoot, a child running as root becomes the user nobody first (so file modes count).
inline ChildResult runInChild(std::function<void(std::string& out)> const& work, bool dropRoot = false) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) {
        return result;
    }
    // Nothing buffered in the test's streams may come out a second time from the child.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t const child = fork();
    if (child == 0) {
        close(fds[0]);
        if (dropRoot && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        std::string out;
        work(out);
        size_t written = 0;
        while (written < out.size()) {
            ssize_t const n = write(fds[1], out.data() + written, out.size() - written);
            if (n <= 0) {
                _exit(3);
            }
            written += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    waitForChild(child, result);
    return result;
}

// Runs this test program again as a process of its own (no state of the test's, no GL
// context shared with it) on the tests the filter names, with the environment's entries
// added; its output goes to the file at log. How it ended comes back; out stays empty.
inline ChildResult runTestProgram(std::string const& filter, std::vector<std::string> const& environment,
                                  std::string const& log) {
    // Everything the child needs is made before the fork: between fork and exec it may
    // only call what is safe there (no allocation).
    std::string const filterArgument = "--gtest_filter=" + filter;
    char const* const arguments[] = {"test", filterArgument.c_str(), nullptr};
    std::vector<std::string> entries = environment;
    for (char** entry = environ; *entry; ++entry) {
        entries.push_back(*entry);
    }
    std::vector<char const*> pointers;
    for (std::string const& entry : entries) {
        pointers.push_back(entry.c_str());
    }
    pointers.push_back(nullptr);
    ChildResult result;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t const child = fork();
    if (child == 0) {
        int const fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execve("/proc/self/exe", const_cast<char* const*>(arguments), const_cast<char* const*>(pointers.data()));
        _exit(127);
    }
    waitForChild(child, result);
    return result;
}

} // namespace PortTest
