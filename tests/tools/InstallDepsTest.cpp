// scripts/install-deps against a package system that is busy: stand-in commands on the
// PATH report every package missing and another install holding the package lock for a
// while. The script says that it waits, waits, and hands apt the lock timeout as well.
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void writeCommand(std::string const& name, std::string const& body) {
    std::ofstream out(name);
    out << "#!/bin/sh\n" << body;
    out.close();
    std::filesystem::permissions(name, std::filesystem::perms::owner_all);
}

std::string fileText(std::string const& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(InstallDeps, WaitsForAHeldPackageLockAndSaysSo) {
    char const* source = std::getenv("TUMBEL_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    TestSupport::ScratchFolder scratch("install_deps");
    std::string const bin = std::filesystem::current_path().string() + "/bin";
    std::filesystem::create_directory(bin);
    std::string const here = std::filesystem::current_path().string();
    // Nothing is installed; dpkg holds the lock for the first three looks; apt, sudo and
    // sleep only leave a trace. Like the real pgrep, the stand-in refuses a name pattern
    // longer than the 15 characters a process name has (a joined pattern found nobody).
    writeCommand(bin + "/dpkg-query", "exit 1\n");
    writeCommand(bin + "/pgrep", "for a; do\n"
                                 "  if [ ${#a} -gt 15 ]; then echo \"pgrep: too long\" >&2; exit 2; fi\n"
                                 "done\n"
                                 "[ \"$2\" = dpkg ] || exit 1\n"
                                 "n=$(cat " + here + "/looks 2>/dev/null || echo 0)\n"
                                 "echo $((n + 1)) > " + here + "/looks\n"
                                 "if [ \"$n\" -lt 3 ]; then echo 4242; else exit 1; fi\n");
    writeCommand(bin + "/apt-get", "echo \"apt-get $*\" >> " + here + "/apt.log\n");
    writeCommand(bin + "/sudo", "\"$@\"\n");
    writeCommand(bin + "/sleep", "echo \"sleep $*\" >> " + here + "/sleep.log\n");

    std::string output;
    int const status = TestSupport::runCommandOutput(
        "PATH=" + bin + ":/usr/bin:/bin bash " + std::string(source) + "/scripts/install-deps 2>&1", output);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("another package install is running (process 4242); waiting"))
        << output;
    EXPECT_NE(std::string::npos, output.find("the package lock is free after 15 s")) << output;
    EXPECT_EQ("sleep 5\nsleep 5\nsleep 5\n", fileText(here + "/sleep.log"));
    std::string const apt = fileText(here + "/apt.log");
    EXPECT_EQ(0u, apt.find("apt-get -o DPkg::Lock::Timeout=900 update")) << apt;
    EXPECT_NE(std::string::npos, apt.find("apt-get -o DPkg::Lock::Timeout=900 install -y")) << apt;
}
