// A scratch working folder and a file writer for tests that read and write real files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace TestSupport {

// A fresh folder below /tmp that is the working folder while the object lives (content
// paths "/Tumbel/..." resolve against it); removed with everything in it afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string const& prefix = "vostrel") {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        EXPECT_NE(made, nullptr);
        mPath = made ? made : "/tmp";
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mPath);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    std::string const& path() const { return mPath; }

private:
    std::string mPath;
    std::filesystem::path mPrevious;
};

// Writes content to path (binary, replacing the file), creating its folders first.
inline void writeFile(std::string const& path, std::string const& content) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace TestSupport
