// levelmake: writes a level's image and XML from its source (".level", see LevelSource.h),
// or prints the map of a level image.
//
//   levelmake <name.level> <out.png> <out.xml>
//   levelmake --dump <level.png>
//   levelmake --check [--content DIR] [--trace SECONDS] [--trace-wrong SECONDS] <name.level>...
//   levelmake --import <name.level> <edited.xml> <out.level>
//
// --import brings a level file the level editor saved back into its source: the source
// with its xml block replaced by the edited file (the map, shapes, comments and solution
// kept, since the editor never changes the level image), checked as the build checks it,
// written atomically (out may be the source itself).
//
// A fault in the source is reported as file:line and nothing is written. Cells the
// terrain clean-up would erase when the level loads are warned about, without failing.
//
// --check plays each level (built into the content folder DIR, by default the current
// folder) through the level world: its solution, its wrong play and no input at all, and
// reports the object kinds, fluids and materials it uses, how long its solution is and
// when it is won. It fails when a solution does not win with three stars, a wrong play does
// not lose or a level is won without input. --trace prints the level as text while its
// solution plays, --trace-wrong while its wrong play does.
#include "Vostrel/graphics/ImageDecoders.h"
#include "tools/common/ToolFiles.h"
#include "tools/levelmake/LevelCheck.h"
#include "tools/levelmake/LevelImage.h"
#include "tools/levelmake/LevelSource.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "levelmake: %s\n", message.c_str());
    return 1;
}

// The first fault libxml2 reports while parsing (later ones follow from it).
struct XmlFault {
    bool seen = false;
    int line = 0;
    std::string message;
};

// A structured error handler; the error's pointer type differs between libxml2 versions.
template <typename ErrorPointer>
void recordXmlFault(void* data, ErrorPointer error) {
    auto* fault = static_cast<XmlFault*>(data);
    if (!fault->seen && error && error->level >= XML_ERR_ERROR) {
        fault->seen = true;
        fault->line = error->line;
        fault->message = error->message ? error->message : "not well-formed";
        fault->message.erase(fault->message.find_last_not_of('\n') + 1);
    }
}

// The XML block must parse and have the root "Objects"; a fault names its source line.
bool checkXml(const LevelMake::LevelSource& level, const std::string& source, std::string& error) {
    if (!level.hasXml) {
        error = source + ": no xml block (the level file needs at least <Objects/>)";
        return false;
    }
    XmlFault fault;
    xmlSetStructuredErrorFunc(&fault, recordXmlFault);
    xmlDocPtr doc = xmlReadMemory(level.xml.data(), int(level.xml.size()), "level.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    bool ok = false;
    if (!doc || fault.seen) {
        const int line = level.xmlLine + (fault.line > 0 ? fault.line - 1 : 0);
        error = source + ":" + std::to_string(line) + ": the level XML does not parse: " +
                (fault.seen ? fault.message : std::string("not well-formed"));
    } else if (!xmlDocGetRootElement(doc) || xmlStrcmp(xmlDocGetRootElement(doc)->name, BAD_CAST "Objects") != 0) {
        error = source + ":" + std::to_string(level.xmlLine) + ": the level XML's root is not <Objects>";
    } else {
        ok = true;
    }
    xmlFreeDoc(doc);
    return ok;
}

int dump(const std::string& path) {
    std::string bytes, reason;
    if (!ToolFiles::readFile(path, bytes)) {
        return fail("cannot read " + path);
    }
    int width = 0, height = 0;
    unsigned char* pixels = Vostrel::ImageDecoders::decodeImage(
        reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()), width, height, reason);
    if (!pixels) {
        return fail(path + " is not a readable image: " + reason);
    }
    const std::vector<std::string> rows = LevelMake::mapOfPixels(pixels, width, height);
    Vostrel::ImageDecoders::freeImage(pixels);
    std::printf("size %d %d\nmap\n", width, height);
    for (const std::string& row : rows) {
        std::printf("%s\n", row.c_str());
    }
    std::printf("end\n");
    return 0;
}

int import(const std::string& source, const std::string& editedPath, const std::string& outPath) {
    std::string text, edited, merged, error;
    if (!ToolFiles::readFile(source, text)) {
        return fail("cannot read " + source);
    }
    if (!ToolFiles::readFile(editedPath, edited)) {
        return fail("cannot read " + editedPath);
    }
    LevelMake::LevelSource level;
    if (!LevelMake::replaceXmlBlock(text, source, edited, merged, error) ||
        !LevelMake::parseLevel(merged, source, level, error) || !checkXml(level, editedPath, error)) {
        return fail(error);
    }
    if (!ToolFiles::writeFileAtomically(outPath, merged.data(), merged.size())) {
        return fail("cannot write " + outPath);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--dump") {
        return dump(argv[2]);
    }
    if (argc >= 2 && std::string(argv[1]) == "--check") {
        return LevelMake::checkCommand(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (argc == 5 && std::string(argv[1]) == "--import") {
        return import(argv[2], argv[3], argv[4]);
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: levelmake <name.level> <out.png> <out.xml>\n"
                             "       levelmake --dump <level.png>\n"
                             "       levelmake --check [--content DIR] [--trace SECONDS] [--trace-wrong SECONDS] <name.level>...\n"
                             "       levelmake --import <name.level> <edited.xml> <out.level>\n");
        return 2;
    }
    const std::string source = argv[1], pngPath = argv[2], xmlPath = argv[3];
    LevelMake::LevelSource level;
    std::string error;
    if (!LevelMake::readLevelFile(source, level, error) || !checkXml(level, source, error)) {
        return fail(error);
    }
    for (const std::string& warning : LevelMake::cleanupWarnings(level)) {
        std::fprintf(stderr, "levelmake: %s: warning: %s\n", source.c_str(), warning.c_str());
    }
    const std::vector<uint8_t> pixels = LevelMake::levelImagePixels(level);
    if (!ToolFiles::writePNG(pngPath, level.width, level.height, pixels.data())) {
        return fail("cannot write " + pngPath);
    }
    if (!ToolFiles::writeFileAtomically(xmlPath, level.xml.data(), level.xml.size())) {
        std::remove(pngPath.c_str());
        return fail("cannot write " + xmlPath);
    }
    return 0;
}
