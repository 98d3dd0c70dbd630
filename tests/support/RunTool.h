// Running the content tools from tests: where the build put a tool, and running a
// command line for its exit status or its output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace TestSupport {

// The path of a content tool the build made: tools/<folder>/<name> in the build tree.
inline std::string toolPath(const std::string& folder, const std::string& name) {
    const char* binary = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/tools/" + folder + "/" + name;
}

// Runs a shell command line; the exit status, or -1 when it did not exit normally.
inline int runCommand(const std::string& commandLine) {
    const int status = std::system(commandLine.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a shell command line and gives what it printed on standard output; the exit
// status as runCommand gives it.
inline int runCommandOutput(const std::string& commandLine, std::string& output) {
    output.clear();
    std::FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace TestSupport
