// curvepack: packs curve files (XML) into a binary curve collection.
//
//   curvepack -o OUT.bin [-v 1|2|3] [-c raw|byte|short] [-p] [-m MANIFEST] [NAME=FILE.xml[@RECORD]]...
//
// -v  collection version (default 3; version 3 groups curves by the folders of their names)
// -c  value coding: raw floats (default), one-byte or two-byte codes
// -p  position-value keys (the skeletal form); RECORD (1 to 3) picks a curve's value range
// -m  a manifest: one "NAME FILE.xml [RECORD]" per line, '#' starts a comment; relative
//     files are found next to the manifest
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/XML.h"
#include "tools/curvepack/CurveCollectionWriter.h"

using namespace Vostrel;

namespace {

// Turns the command line and manifests into one list of inputs, loads a curve for each, and writes
// them as a single collection. Direct arguments and manifest lines fill the same list in the order
// they appear, so both take the same path from there on. The output is written only after every
// curve has loaded, so an unreadable curve file ends the run before the writer touches the output.
// Exit code 2 means a malformed command line, 1 a file or writer failure.
struct Input {
    std::string name;
    std::string file;
    // Stays 1 when neither the argument nor the manifest line gives a record.
    unsigned record = 1;
};

int usage() {
    std::cerr << "usage: curvepack -o OUT.bin [-v 1|2|3] [-c raw|byte|short] [-p] [-m MANIFEST] "
                 "[NAME=FILE.xml[@RECORD]]...\n";
    return 2;
}

bool readFile(const std::string& path, std::vector<char>& out) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Returns null for an unreadable or empty file; otherwise the caller owns the curve returned.
Curve* loadCurveFile(const std::string& path) {
    std::vector<char> text;
    if (!readFile(path, text) || text.empty())
        return nullptr;
    xmlDocPtr doc = nullptr;
    xmlNode* root = XML::loadDocMemory(text.data(), static_cast<unsigned>(text.size()), doc);
    Curve* curve = Curve::loadFromXml(root, 0.0f);
    // The root node belongs to the document, so the document is released only after the curve has
    // been built from it.
    if (doc)
        XML::cleanupDoc(doc);
    return curve;
}

// Accepts exactly one digit: "2" gives 2, while "0", "4" and "12" fail and leave record unchanged.
bool parseRecord(const std::string& text, unsigned& record) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '3')
        return false;
    record = static_cast<unsigned>(text[0] - '0');
    return true;
}

bool readManifest(const std::string& path, std::vector<Input>& inputs) {
    std::ifstream in(path.c_str());
    if (!in) {
        std::cerr << "curvepack: cannot read manifest " << path << "\n";
        return false;
    }
    const size_t slash = path.rfind('/');
    // Keeps the slash, so "sets/walk.txt" gives "sets/"; a bare "walk.txt" gives an empty folder
    // and its files resolve against the working directory.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The cut applies anywhere in the line, so neither a name nor a file path here can contain
        // '#'.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        Input input;
        std::string record;
        if (!(words >> input.name))
            continue;
        // The record is optional: if no third word is found, the default stands, but one that is
        // present must parse.
        if (!(words >> input.file) || ((words >> record) && !parseRecord(record, input.record))) {
            std::cerr << "curvepack: " << path << ":" << number << ": expected NAME FILE [RECORD]\n";
            return false;
        }
        if (input.file[0] != '/')
            input.file = folder + input.file;
        inputs.push_back(input);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    unsigned version = 3;
    unsigned flags = CCF_RAW;
    bool positionValue = false;
    std::vector<Input> inputs;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option missing its value matches no branch below and ends in the usage message.
        const bool hasValue = i + 1 < argc;
        if (arg == "-o" && hasValue) {
            output = argv[++i];
        } else if (arg == "-v" && hasValue) {
            const std::string v = argv[++i];
            if (v != "1" && v != "2" && v != "3")
                return usage();
            version = static_cast<unsigned>(v[0] - '0');
        } else if (arg == "-c" && hasValue) {
            const std::string c = argv[++i];
            if (c == "raw")
                flags = CCF_RAW;
            else if (c == "byte")
                flags = CCF_ONE_BYTE;
            else if (c == "short")
                flags = CCF_TWO_BYTE;
            else
                return usage();
        } else if (arg == "-p") {
            positionValue = true;
        } else if (arg == "-m" && hasValue) {
            if (!readManifest(argv[++i], inputs))
                return 1;
        } else if (!arg.empty() && arg[0] != '-' && arg.find('=') != std::string::npos) {
            Input input;
            // Splits at the first '=', so a file path may contain '=' but a curve name may not.
            const size_t eq = arg.find('=');
            input.name = arg.substr(0, eq);
            input.file = arg.substr(eq + 1);
            const size_t at = input.file.rfind('@');
            if (at != std::string::npos && at + 2 == input.file.size() &&
                parseRecord(input.file.substr(at + 1), input.record))
                input.file.erase(at);
            inputs.push_back(input);
        } else {
            return usage();
        }
    }
    if (output.empty() || inputs.empty())
        return usage();
    // Added after the loop because -c assigns flags outright and would drop this bit if it
    // followed -p.
    if (positionValue)
        flags |= CCF_POSITION_VALUE;

    CurvePack::CurveCollectionWriter writer(version, flags);
    for (const Input& input : inputs) {
        Curve* curve = loadCurveFile(input.file);
        if (!curve) {
            std::cerr << "curvepack: " << input.file << " is not a readable curve file\n";
            return 1;
        }
        writer.addCurve(input.name, SharedPtr<Curve>(curve), input.record);
    }
    std::string error;
    if (!writer.writeFile(output, error)) {
        std::cerr << "curvepack: " << error << "\n";
        return 1;
    }
    return 0;
}
