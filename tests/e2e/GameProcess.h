// Whole-program test harness: the real game binary in a scratch copy of the built content
// folder, on a private X server, with chosen arguments and environment, its standard
// output and error collected line by line with arrival times, and a deadline after which
// it is killed (a failure, never a hang). Signals sent through it reach the game itself.
// Header-only, so that the benchmarks use it as well.
#pragma once

#include "tests/support/TestTimeFactor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace E2E {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// How much longer than usual a wait may last (the frame-numbered input scripts need no change).
inline double timeFactor() { return TestSupport::timeFactor(); }

// The folder the build wrote (build/), from the test environment.
inline std::string binaryDir() {
    char const* dir = std::getenv("TUMBEL_BINARY_DIR");
    return dir ? dir : ".";
}

// The game binary: TUMBEL_GAME_BINARY, else build/port/tumbel.
inline std::string gameBinary() {
    char const* path = std::getenv("TUMBEL_GAME_BINARY");
    return path ? path : binaryDir() + "/port/tumbel";
}

// A fresh folder below /tmp holding a copy of the content the build wrote
// (build/content/Tumbel; not what a game run left beside it there); removed afterwards.
// The test process's own working folder is not changed.
class ContentCopy {
public:
    explicit ContentCopy(std::string const& source = binaryDir() + "/content") {
        std::string pattern = "/tmp/tumbel_e2e_XXXXXX";
        if (char* made = mkdtemp(&pattern[0])) {
            mPath = made;
            std::error_code error;
            std::filesystem::copy(source + "/Tumbel", mPath + "/Tumbel",
                                  std::filesystem::copy_options::recursive, error);
            mOk = !error;
            if (error) {
                mError = "copying " + source + ": " + error.message();
            }
        } else {
            mError = std::string("mkdtemp: ") + std::strerror(errno);
        }
    }
    ~ContentCopy() {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    ContentCopy(ContentCopy const&) = delete;
    ContentCopy& operator=(ContentCopy const&) = delete;

    bool ok() const { return mOk; }
    std::string const& error() const { return mError; }
    std::string const& path() const { return mPath; }
    std::string file(std::string const& relative) const { return mPath + "/" + relative; }
    void write(std::string const& relative, std::string const& text) const {
        std::ofstream out(file(relative), std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::string mPath;
    std::string mError;
    bool mOk = false;
};

// A private Xvfb of 1280x720x24 on a display number it picks itself (-displayfd), so
// tests never share a screen or draw on the user's display.
class XServer {
public:
    XServer() = default;
    ~XServer() { stop(); }
    XServer(XServer const&) = delete;
    XServer& operator=(XServer const&) = delete;

    bool start(double timeoutSeconds = 15.0) {
        int fds[2];
        if (pipe(fds) != 0) {
            mError = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        mPid = fork();
        if (mPid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            std::string const fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (mPid < 0) {
            close(fds[0]);
            mError = std::string("fork: ") + std::strerror(errno);
            return false;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        Clock::time_point const start = Clock::now();
        while (number.find('\n') == std::string::npos) {
            double const left = timeoutSeconds - secondsSince(start);
            pollfd p{fds[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) {
                break;
            }
            char buffer[32];
            ssize_t const n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            mError = "Xvfb did not start (is the xvfb package installed?)";
            stop();
            return false;
        }
        mDisplay = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    void stop() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status = 0;
            waitpid(mPid, &status, 0);
            mPid = -1;
        }
    }

    std::string const& display() const { return mDisplay; }
    std::string const& error() const { return mError; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
    std::string mError;
};

// One line of output and when it arrived (seconds after the start of the process).
struct OutputLine {
    double seconds = 0.0;
    std::string text;
};

struct RunResult {
    bool exited = false;   // ended by itself with an exit status
    int status = -1;       // its exit status, or the signal that ended it
    bool timedOut = false; // killed at the deadline
    double seconds = 0.0;  // from the start to the end
    rusage usage{};        // of the ended process (ru_maxrss: peak resident set in KiB)
    std::string out;
    std::string err;
    // Every thread's stack at the moment a stalled program was killed (empty without gdb).
    std::string stacks;
    std::vector<OutputLine> outLines;
    std::vector<OutputLine> errLines; // standard error: the engine's log with VOSTREL_LOG=1
};

// What a command of a tool prints, empty when the tool is not installed.
inline std::string toolOutput(char const* tool, std::string const& command) {
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
        return std::string();
    }
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, n);
        }
        pclose(pipe);
    }
    return text;
}

// Where a stalled program stands, so a stall seen once in CI can still be traced.
inline std::string threadStacks(pid_t pid) {
    return toolOutput("gdb", "timeout 60 gdb -p " + std::to_string(pid) +
                                 " -batch -nx -ex 'thread apply all bt 30' 2>/dev/null");
}

// The game (or any program) as a child process.
class GameProcess {
public:
    GameProcess(std::string binary, std::vector<std::string> arguments, std::string workingFolder,
                std::map<std::string, std::string> environment = {})
        : mBinary(std::move(binary)), mArguments(std::move(arguments)), mFolder(std::move(workingFolder)),
          mEnvironment(std::move(environment)) {}
    ~GameProcess() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            int status = 0;
            waitpid(mPid, &status, 0);
        }
        closeFd(mOut);
        closeFd(mErr);
    }
    GameProcess(GameProcess const&) = delete;
    GameProcess& operator=(GameProcess const&) = delete;

    // Starts the program with the test's environment plus the given settings.
    bool start() {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            size_t const eq = entry.find('=');
            if (eq != std::string::npos) {
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
            }
        }
        for (auto const& setting : mEnvironment) {
            env[setting.first] = setting.second;
        }
        std::vector<std::string> envText;
        for (auto const& setting : env) {
            envText.push_back(setting.first + "=" + setting.second);
        }
        std::vector<char*> envp;
        for (std::string& text : envText) {
            envp.push_back(&text[0]);
        }
        envp.push_back(nullptr);
        std::vector<std::string> argText{mBinary};
        argText.insert(argText.end(), mArguments.begin(), mArguments.end());
        std::vector<char*> argv;
        for (std::string& text : argText) {
            argv.push_back(&text[0]);
        }
        argv.push_back(nullptr);

        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            return false;
        }
        mStart = Clock::now();
        mPid = fork();
        if (mPid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            close(err[0]);
            close(err[1]);
            if (chdir(mFolder.c_str()) != 0) {
                _exit(126);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        mOut = out[0];
        mErr = err[0];
        return mPid > 0;
    }

    pid_t pid() const { return mPid; }
    void signal(int number) {
        if (mPid > 0) {
            kill(mPid, number);
        }
    }

    // Collects output until a line of standard output contains the text; false when the
    // program ended or the time ran out first.
    bool waitForLine(std::string const& text, double seconds) { return waitFor(mResult.outLines, text, seconds); }

    // The same for standard error (the engine's log lines with VOSTREL_LOG=1), until count
    // lines hold the text.
    bool waitForLogLine(std::string const& text, double seconds, size_t count = 1) {
        return waitFor(mResult.errLines, text, seconds, count);
    }

    // The standard-error lines collected so far.
    std::vector<OutputLine> const& logLines() const { return mResult.errLines; }

    // Seconds since the start.
    double elapsed() const { return secondsSince(mStart); }

    // Waits for the end, at most until the deadline (seconds after the start); then the
    // program is killed and the result says so.
    RunResult finish(double deadlineSeconds) {
        Clock::time_point const until = mStart + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(deadlineSeconds * timeFactor()));
        while (pump(until)) {
        }
        int status = 0;
        while (mPid > 0) {
            if (wait4(mPid, &status, WNOHANG, &mResult.usage) == mPid) {
                mPid = -1;
            } else if (Clock::now() >= until) {
                mResult.timedOut = true;
                mResult.stacks = threadStacks(mPid);
                kill(mPid, SIGKILL);
                wait4(mPid, &status, 0, &mResult.usage);
                mPid = -1;
            } else {
                poll(nullptr, 0, 10);
            }
        }
        mResult.seconds = secondsSince(mStart);
        mResult.exited = WIFEXITED(status);
        mResult.status =
            WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        if (!mPartial.empty()) {
            mResult.outLines.push_back({mResult.seconds, mPartial});
            mPartial.clear();
        }
        if (!mErrPartial.empty()) {
            mResult.errLines.push_back({mResult.seconds, mErrPartial});
            mErrPartial.clear();
        }
        closeFd(mOut);
        closeFd(mErr);
        if (!mResult.exited || mResult.status != 0) {
            // Said at once, ahead of the test's own messages (which quote the whole log): a
            // run that went wrong once in CI is read from the head of its output.
            std::fprintf(stderr, "%s", ending().c_str());
        }
        return mResult;
    }

    // How an ended run ended: its status or signal, the crash handler's backtrace (the
    // working folder's "logFile.txt") and the last lines of its standard error.
    std::string ending() const {
        std::string text = "[e2e] " + mBinary + (mResult.timedOut ? " was killed at its deadline" : "") +
                           (mResult.exited ? " exited with status " : " ended by signal ") +
                           std::to_string(mResult.status) + " after " + std::to_string(mResult.seconds) +
                           " s\n";
        std::ifstream crash(mFolder + "/logFile.txt");
        std::string const backtrace((std::istreambuf_iterator<char>(crash)),
                                    std::istreambuf_iterator<char>());
        if (!backtrace.empty()) {
            text += "[e2e] its crash log:\n" + backtrace + functionsOf(backtrace);
        }
        size_t const tail = 30;
        size_t const from = mResult.errLines.size() > tail ? mResult.errLines.size() - tail : 0;
        text += "[e2e] the last lines of its standard error:\n";
        for (size_t i = from; i < mResult.errLines.size(); ++i) {
            text += "  " + mResult.errLines[i].text + "\n";
        }
        return text;
    }

private:
    // The functions and lines of the program's own frames in a backtrace ("binary(+0x1f00)"),
    // as addr2line names them (nothing without it).
    std::string functionsOf(std::string const& backtrace) const {
        std::string const mark = mBinary + "(+0x";
        std::string offsets;
        for (size_t at = backtrace.find(mark); at != std::string::npos; at = backtrace.find(mark, at + 1)) {
            // Only hexadecimal offsets go on the command line.
            size_t const from = at + mark.size();
            size_t const to = backtrace.find_first_not_of("0123456789abcdef", from);
            if (to != std::string::npos && to > from && backtrace[to] == ')') {
                offsets += " 0x" + backtrace.substr(from, to - from);
            }
        }
        std::string const named =
            offsets.empty() ? std::string() : toolOutput("addr2line", "addr2line -Cfip -e " + mBinary + offsets);
        return named.empty() ? named : "[e2e] its own frames:\n" + named;
    }

    bool waitFor(std::vector<OutputLine> const& lines, std::string const& text, double seconds, size_t count = 1) {
        Clock::time_point const until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(seconds * timeFactor()));
        for (;;) {
            size_t found = 0;
            for (OutputLine const& line : lines) {
                found += line.text.find(text) != std::string::npos ? 1 : 0;
            }
            if (found >= count) {
                return true;
            }
            if (Clock::now() >= until || !pump(until)) {
                return false;
            }
        }
    }

    static void closeFd(int& fd) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }

    // Reads what is there (waiting at most until `until`); false once both pipes closed
    // or the time is over.
    bool pump(Clock::time_point until) {
        if (mOut < 0 && mErr < 0) {
            return false;
        }
        double const left = std::chrono::duration<double>(until - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd fds[2] = {{mOut, POLLIN, 0}, {mErr, POLLIN, 0}};
        int const ready = poll(fds, 2, std::min(100, static_cast<int>(left * 1000) + 1));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        char buffer[4096];
        if (mOut >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t const n = read(mOut, buffer, sizeof buffer);
            if (n > 0) {
                mResult.out.append(buffer, static_cast<size_t>(n));
                addLines(std::string(buffer, static_cast<size_t>(n)), mResult.outLines, mPartial);
            } else {
                closeFd(mOut);
            }
        }
        if (mErr >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t const n = read(mErr, buffer, sizeof buffer);
            if (n > 0) {
                mResult.err.append(buffer, static_cast<size_t>(n));
                addLines(std::string(buffer, static_cast<size_t>(n)), mResult.errLines, mErrPartial);
            } else {
                closeFd(mErr);
            }
        }
        return true;
    }

    void addLines(std::string const& text, std::vector<OutputLine>& lines, std::string& partial) {
        double const now = secondsSince(mStart);
        for (char c : text) {
            if (c == '\n') {
                lines.push_back({now, partial});
                partial.clear();
            } else {
                partial += c;
            }
        }
    }

    std::string mBinary;
    std::vector<std::string> mArguments;
    std::string mFolder;
    std::map<std::string, std::string> mEnvironment;
    pid_t mPid = -1;
    int mOut = -1;
    int mErr = -1;
    Clock::time_point mStart;
    RunResult mResult;
    std::string mPartial;
    std::string mErrPartial;
};

// The standard-output lines that contain each text, in this order; the texts not found
// in order (empty when all were).
inline std::vector<std::string> missingInOrder(std::vector<OutputLine> const& lines,
                                               std::vector<std::string> const& texts) {
    std::vector<std::string> missing;
    size_t at = 0;
    for (std::string const& text : texts) {
        size_t i = at;
        while (i < lines.size() && lines[i].text.find(text) == std::string::npos) {
            ++i;
        }
        if (i == lines.size()) {
            missing.push_back(text);
        } else {
            at = i + 1;
        }
    }
    return missing;
}

// A severity-5 (error) line of the engine's log.
inline bool severeLine(std::string const& line) {
    return line.find(":5]") != std::string::npos;
}

} // namespace E2E
