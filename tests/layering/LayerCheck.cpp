// Reads every #include "..." under Vostrel/, game/, port/ and platform/, and every
// #include <...> of a file of those folders, and fails, naming
// the file and line, when a folder includes from a layer above it or from a folder its row
// does not list. Run by CTest with the source root as its argument.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Row {
    char const* folder;               // a folder prefix, relative to the root
    std::vector<char const*> allowed; // folder prefixes it may include (itself included)
};

std::vector<char const*> const kEngine = {"Vostrel/core/",      "Vostrel/graphics/", "Vostrel/sound/",
                                          "Vostrel/animation/", "Vostrel/widgets/",  "Vostrel/screens/",
                                          "Vostrel/app/",       "platform/tvkit/"};

std::vector<char const*> plus(std::vector<char const*> base, std::vector<char const*> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Longest prefix first, so that a sub-folder finds its own row.
std::vector<Row> const& rows() {
    static std::vector<Row> const table = {
        {"platform/tvkit/", {"platform/tvkit/"}},
        {"Vostrel/core/", {"Vostrel/core/"}},
        {"Vostrel/graphics/", {"Vostrel/core/", "Vostrel/graphics/"}},
        {"Vostrel/sound/", {"Vostrel/core/", "Vostrel/sound/", "platform/tvkit/"}},
        {"Vostrel/animation/",
         {"Vostrel/core/", "Vostrel/graphics/", "Vostrel/sound/", "Vostrel/animation/"}},
        {"Vostrel/widgets/",
         {"Vostrel/core/", "Vostrel/graphics/", "Vostrel/sound/", "Vostrel/animation/", "Vostrel/widgets/"}},
        {"Vostrel/screens/",
         {"Vostrel/core/", "Vostrel/graphics/", "Vostrel/sound/", "Vostrel/animation/", "Vostrel/widgets/",
          "Vostrel/screens/"}},
        {"Vostrel/app/", kEngine},
        {"game/settings/", plus(kEngine, {"game/settings/"})},
        {"game/simulation/", plus(kEngine, {"game/settings/", "game/simulation/"})},
        {"game/world/",
         plus(kEngine, {"game/settings/", "game/simulation/", "game/world/", "game/objects/"})},
        {"game/objects/",
         plus(kEngine, {"game/settings/", "game/simulation/", "game/world/", "game/objects/"})},
        {"game/screens/", plus(kEngine, {"game/settings/", "game/simulation/", "game/world/", "game/objects/",
                                         "game/screens/"})},
        {"port/", plus(kEngine, {"game/", "port/"})},
    };
    return table;
}

bool startsWith(std::string const& text, char const* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

Row const* rowFor(std::string const& relative) {
    Row const* best = nullptr;
    size_t bestLength = 0;
    for (Row const& row : rows()) {
        size_t length = std::char_traits<char>::length(row.folder);
        if (startsWith(relative, row.folder) && length > bestLength) {
            best = &row;
            bestLength = length;
        }
    }
    return best;
}

bool isSource(fs::path const& path) {
    std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <source root>\n", argv[0]);
        return 2;
    }
    fs::path const root(argv[1]);
    // Quoted includes, and angle-bracket ones that name a project folder (system headers
    // such as <GLES/gl.h> are not ours to check).
    std::regex const includeLine(
        R"re(^\s*#\s*include\s*(?:"([^"]+)"|<((?:Vostrel|game|port|platform)/[^>]+)>))re");
    int files = 0;
    int faults = 0;
    for (char const* top : {"Vostrel", "game", "port", "platform"}) {
        if (!fs::exists(root / top))
            continue;
        for (auto const& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !isSource(entry.path()))
                continue;
            std::string relative = fs::relative(entry.path(), root).generic_string();
            Row const* row = rowFor(relative);
            if (!row) {
                std::printf("%s: folder has no row in the layer table\n", relative.c_str());
                ++faults;
                continue;
            }
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch match;
                if (!std::regex_search(line, match, includeLine))
                    continue;
                bool const angled = match[2].matched;
                std::string const included = angled ? match[2].str() : match[1].str();
                // A bare name is a file of the same folder.
                if (included.find('/') == std::string::npos)
                    continue;
                bool ok = std::any_of(row->allowed.begin(), row->allowed.end(),
                                      [&](char const* prefix) { return startsWith(included, prefix); });
                if (!ok) {
                    std::printf("%s:%d: includes %c%s%c, which the layer of %s may not include\n",
                                relative.c_str(), number, angled ? '<' : '"', included.c_str(), angled ? '>' : '"',
                                row->folder);
                    ++faults;
                }
            }
        }
    }
    std::printf("layering: %d files read, %d upward or unlisted includes\n", files, faults);
    return faults == 0 && files > 0 ? 0 : 1;
}
