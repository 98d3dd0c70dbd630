// Bringing the level editor's saved files back into the content sources: levelmake
// --import swaps only a level source's xml block and refuses what would not build, and
// scripts/import-edits takes the user folder's overlay into the sources, saying what changed.
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"
#include "tools/levelmake/LevelSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps line ends as they are, so the comparisons below are byte for byte.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string levelmake() {
    return TestSupport::toolPath("levelmake", "levelmake");
}

// There is text on both sides of the xml block, so that a swap which loses or moves anything else
// shows. Three blocks close with the same "end" line, which is why the test below looks for the
// one followed by "# after".
const char* const kSource = "# a comment kept\n"
                            "size 4 3\n"
                            "map\n"
                            "RRRR\n"
                            "R.#R\n"
                            "RRRR\n"
                            "end\n"
                            "rect 1 1 1 1 w\n"
                            "xml\n"
                            "<Objects>\n"
                            "  <Object name=\"old\"/>\n"
                            "</Objects>\n"
                            "end\n"
                            "# after the xml\n"
                            "solution\n"
                            "tap 2 1\n"
                            "end\n";

} // namespace

TEST(LevelImport, TheXmlBlockIsSwappedAndEverythingElseKept) {
    TestSupport::ScratchFolder scratch("levelimport");
    TestSupport::writeFile("level.level", kSource);
    const std::string edited = "<?xml version=\"1.0\"?>\n<Objects>\n  <Object name=\"new\"/>\n</Objects>\n";
    TestSupport::writeFile("edited.xml", edited);
    // Source and output are the same file here: the import has to work in place.
    ASSERT_EQ(0, TestSupport::runCommand(levelmake() + " --import level.level edited.xml level.level"));
    std::string expected = kSource;
    // The replaced range runs from the first tag up to the "end" line that closes the xml block.
    // The edited text brings its own last newline, so "end" stays on a line of its own.
    expected.replace(expected.find("<Objects>"), expected.find("end\n# after") - expected.find("<Objects>"), edited);
    EXPECT_EQ(expected, fileBytes("level.level"));
    // Building the imported source gives the edited XML back unchanged, its XML declaration
    // included.
    ASSERT_EQ(0, TestSupport::runCommand(levelmake() + " level.level level.png level.xml"));
    EXPECT_EQ(edited, fileBytes("level.xml"));

    // A source without an xml block gets one at its end.
    std::string out, error;
    // This XML has no newline at its end; one must be added, or "end" would land on the line of
    // the last tag and not close the block.
    ASSERT_TRUE(LevelMake::replaceXmlBlock("size 1 1\n", "bare.level", "<Objects/>", out, error)) << error;
    EXPECT_EQ("size 1 1\nxml\n<Objects/>\nend\n", out);

    // What would not build is refused and nothing is written.
    struct Refused {
        const char* xml;
        const char* why;
    };
    // A line that reads just "end" is fine as XML text, but in a level source it would close the
    // block early and leave "</Objects>" outside it. The other two are a mismatched tag and a
    // wrong root element.
    const Refused refused[] = {{"<Objects>\nend\n</Objects>\n", "closes the block"},
                               {"<Objects><Object></Objects>\n", "does not parse"},
                               {"<Level/>\n", "not <Objects>"}};
    for (const Refused& r : refused) {
        TestSupport::writeFile("bad.xml", r.xml);
        // The reason is only printed when a check fails; it is not compared with the tool's own
        // message.
        EXPECT_NE(0, TestSupport::runCommand(levelmake() + " --import level.level bad.xml out.level 2>/dev/null"))
            << r.why;
        // No pass may create out.level, so the check holds for each case without removing the file
        // in between.
        EXPECT_FALSE(std::filesystem::exists("out.level")) << r.why;
    }
    EXPECT_NE(0, TestSupport::runCommand(levelmake() + " --import missing.level edited.xml out.level 2>/dev/null"));
}

// Lays out a small content tree and a user folder with three edited files, runs the script twice
// and checks both its report and the files. Each overlay file takes a different way in: the
// level's XML goes into the xml block of its .level source, the editor data becomes a new file
// beside it, and the object file replaces its source except for the leading comment.
TEST(LevelImport, ImportEditsTakesTheOverlayIntoTheSources) {
    TestSupport::ScratchFolder scratch("importedits");
    const std::string root = std::filesystem::current_path().string();
    TestSupport::writeFile("content/levels/level.level", kSource);
    // This comment is missing from the edited copy below and has to survive the import.
    TestSupport::writeFile("content/Tumbel/Objects/thing.hs",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- What a thing is,\n     in two lines. -->\n"
                           "<InteractiveObject/>\n");
    const std::string edited = "<?xml version=\"1.0\"?>\n<Objects>\n  <Object name=\"new\"/>\n</Objects>\n";
    TestSupport::writeFile("user/Content/Tumbel/Levels/pack/level.xml", edited);
    TestSupport::writeFile("user/Content/Tumbel/Levels/pack/level.editordata", "<LevelData/>\n");
    TestSupport::writeFile("user/Content/Tumbel/Objects/thing.hs",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InteractiveObject>\n  <Shapes/>\n"
                           "</InteractiveObject>\n");
    const char* source = std::getenv("TUMBEL_SOURCE_DIR");
    // The script learns the content tree and the tool from the environment, so the run changes
    // only the scratch copy and not the real sources.
    const std::string command = "CONTENT_DIR=" + root + "/content LEVELMAKE=" + levelmake() + " bash " +
                                std::string(source ? source : ".") + "/scripts/import-edits " + root + "/user";
    std::string output;
    ASSERT_EQ(0, TestSupport::runCommandOutput(command, output)) << output;
    EXPECT_NE(std::string::npos, output.find("changed: " + root + "/content/levels/level.level")) << output;
    EXPECT_NE(std::string::npos, output.find("added: " + root + "/content/levels/level.editordata")) << output;
    // The count takes in changed and added files alike: the level source, its editor data and the
    // object file.
    EXPECT_NE(std::string::npos, output.find("3 file(s) changed")) << output;
    EXPECT_NE(std::string::npos, fileBytes("content/levels/level.level").find("<Object name=\"new\"/>"));
    // The lines after the xml block, with the solution, are still in place.
    EXPECT_NE(std::string::npos, fileBytes("content/levels/level.level").find("# after the xml\nsolution\ntap 2 1"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- What a thing is,\n     in two lines. -->\n"
              "<InteractiveObject>\n  <Shapes/>\n</InteractiveObject>\n",
              fileBytes("content/Tumbel/Objects/thing.hs"));

    // Run again: nothing changes.
    ASSERT_EQ(0, TestSupport::runCommandOutput(command, output)) << output;
    // The edited object file still lacks the comment its source has, so the script cannot simply
    // compare the two files; it has to compare the source with what the import would write.
    EXPECT_NE(std::string::npos, output.find("0 file(s) changed")) << output;
}
