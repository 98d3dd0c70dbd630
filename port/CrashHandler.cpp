/*
 * Reports a segmentation fault and ends the process, using state prepared beforehand.
 * installCrashHandler fills the file-level state (log descriptor, signal text, alternate stack)
 * and then registers crit_err_hdlr, so the handler finds it ready. The handler formats numbers
 * into buffers on its own stack, sends a short summary through writeText to standard output and
 * standard error, and writes the backtrace to the log, or to standard error when no log is open.
 */
#include "port/CrashHandler.h"

#include "port/PortDiagnostics.h"

#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

int gLogFd = -1;
char gSignalText[96] = "";
// The handler's own stack.
alignas(16) char gAlternateStack[256 * 1024];

int const kMaxFrames = 50;

// write may take only part of the text, so the loop resumes after the accepted bytes; an error or
// a zero result drops the rest.
void writeText(int fd, char const* text) {
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t const written = write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Decimal text of a value into out (at least 24 bytes).
char const* decimal(long value, char* out) {
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps the smallest long defined. For -42 the magnitude is
    // 42, digits collects '2' then '4', and the backward copy yields "-42".
    unsigned long magnitude =
        value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && n < 22);
    int k = 0;
    if (value < 0) {
        out[k++] = '-';
    }
    while (n > 0) {
        out[k++] = digits[--n];
    }
    out[k] = '\0';
    return out;
}

// "0x..." text of an address into out (at least 24 bytes).
char const* hexadecimal(uintptr_t value, char* out) {
    char digits[20];
    int n = 0;
    // Runs at least once, so a null address prints as "0x0".
    do {
        digits[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0 && n < 18);
    int k = 0;
    out[k++] = '0';
    out[k++] = 'x';
    while (n > 0) {
        out[k++] = digits[--n];
    }
    out[k] = '\0';
    return out;
}

// The result is null without a context or on another processor; the handler then leaves the frame
// list as backtrace gave it.
void* savedProgramCounter(void* context) {
    ucontext_t const* const uc = static_cast<ucontext_t const*>(context);
    if (!uc) {
        return nullptr;
    }
#if defined(__x86_64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#elif defined(__arm__)
    return reinterpret_cast<void*>(uc->uc_mcontext.arm_pc);
#else
    return nullptr;
#endif
}

} // namespace

void crit_err_hdlr(int signal, siginfo_t* info, void* context) {
    char number[24];
    char address[24];
    char caller[24];
    void* const pc = savedProgramCounter(context);

    writeText(STDOUT_FILENO, "sig_num=");
    writeText(STDOUT_FILENO, decimal(signal, number));
    writeText(STDOUT_FILENO, "\n");

    writeText(STDERR_FILENO, "signal ");
    // number still holds the signal's decimal text from above.
    writeText(STDERR_FILENO, number);
    writeText(STDERR_FILENO, " (");
    writeText(STDERR_FILENO, signal == SIGSEGV ? gSignalText : "?");
    writeText(STDERR_FILENO, "), address is ");
    writeText(STDERR_FILENO,
              hexadecimal(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), address));
    writeText(STDERR_FILENO, " from ");
    writeText(STDERR_FILENO, hexadecimal(reinterpret_cast<uintptr_t>(pc), caller));
    writeText(STDERR_FILENO, "\n");

    void* frames[kMaxFrames];
    int const count = backtrace(frames, kMaxFrames);
    // The second frame is inside the signal trampoline; the faulting instruction is where
    // the program really was.
    if (count > 1 && pc) {
        frames[1] = pc;
    }
    int const fd = gLogFd >= 0 ? gLogFd : STDERR_FILENO;
    // Frame 0 is this handler itself and is left out.
    for (int i = 1; i < count; ++i) {
        writeText(fd, "[bt]: (");
        writeText(fd, decimal(i, number));
        writeText(fd, ") ");
        // Writes the symbol text and a newline without allocating.
        backtrace_symbols_fd(&frames[i], 1, fd);
    }
    if (gLogFd >= 0) {
        fsync(gLogFd);
    }
    // _exit skips exit handlers and stdio flushing, which could touch state the fault left half
    // changed.
    _exit(1);
}

namespace Port {

bool installCrashHandler(char const* logPath) {
    // Loads the unwinder now: its first use may allocate, which a signal handler must not.
    void* warmUp[2];
    backtrace(warmUp, 2);
    // The text is fetched here so that the handler need not call strsignal.
    std::snprintf(gSignalText, sizeof gSignalText, "%s", strsignal(SIGSEGV));

    int const previous = gLogFd;
    gLogFd = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (gLogFd < 0) {
        diagnostic("crash log \"%s\" cannot be opened: %s; a backtrace goes to standard error", logPath,
                   std::strerror(errno));
    }
    // Closed only after gLogFd has been replaced, so a fault in between does not write to a closed
    // descriptor.
    if (previous >= 0) {
        close(previous);
    }

    stack_t stack{};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        diagnostic("no separate stack for the crash handler: %s", std::strerror(errno));
    }

    struct sigaction action {};
    action.sa_sigaction = crit_err_hdlr;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK makes the handler run on the stack set above; SA_SIGINFO selects the
    // three-argument form that receives the address and context.
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    return sigaction(SIGSEGV, &action, nullptr) == 0;
}

} // namespace Port
