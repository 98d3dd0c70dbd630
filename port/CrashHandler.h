// The segmentation-fault handler: it appends a backtrace to "logFile.txt" in the working
// folder and ends the process with status 1. Everything it does is safe inside a signal
// handler: the log file is opened when the handler is installed, the handler runs on its
// own stack (a stack overflow leaves none), and it only writes to open descriptors.
#pragma once

#include <csignal>

namespace Port {

// Installs crit_err_hdlr for SIGSEGV, with logPath opened for appending now. False when
// the handler cannot be installed; a log file that cannot be opened only sends the
// backtrace to standard error instead.
bool installCrashHandler(char const* logPath = "logFile.txt");

} // namespace Port

void crit_err_hdlr(int signal, siginfo_t* info, void* context);
