// Feeds arbitrary bytes to the level editor's group file reader: it answers within its
// bounds (groups, members, bytes) whatever the file holds, and what it reads writes back
// into a file that reads the same.
#include "game/screens/tools/EditorGroupFile.h"
#include "tests/fuzz/FuzzSkeleton.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    using namespace Tumbel::EditorGroupFile;
    std::unique_ptr<char[]> input = FuzzSupport::copyInput(data, size);
    if (!input) {
        return 0;
    }
    Groups groups;
    std::string dropped;
    if (!read(input.get(), size, groups, &dropped)) {
        check(groups.empty());
        return 0;
    }
    check(groups.size() <= kMaxGroups);
    for (auto const& members : groups) {
        check(members.size() <= kMaxMembers);
    }
    // Written and read again: the same groups.
    static std::string const path = "/tmp/fuzz_editor_group_file_" + std::to_string(::getpid()) + ".editordata";
    if (write(path, groups)) {
        std::ifstream in(path, std::ios::binary);
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Groups again;
        check(text.size() > kMaxBytes || read(text.data(), text.size(), again));
        check(text.size() > kMaxBytes || again == groups);
        std::remove(path.c_str());
    }
    return 0;
}
