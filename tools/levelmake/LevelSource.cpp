/*
 * Reads the text form of a level, rewrites its xml block and warns about cells that the clean-up
 * would change. The Parser takes one line at a time: outside a block a line is a command, inside
 * one it belongs to the open block until "end". The first error stops it, with a message that
 * names file and line. The size line must come first, since it allocates the cells and sets the
 * bounds that later lines are tested against. parseLevel hands over a level only when the whole
 * text was accepted.
 */
#include "tools/levelmake/LevelSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace LevelMake {

namespace {

// Materials 1 to 6 are dirt, rock, ice, algae, coal and object. Empty cells and the fluids from 7
// on count as not solid.
bool isSolid(int material) {
    return material >= 1 && material <= 6;
}

bool wholeNumber(const std::string& word, long lo, long hi, int& out) {
    // strtol reads an empty word as 0 with nothing left over, which would pass the test below when
    // 0 is in range.
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The whole word must be used up, so "12a" is refused. A number too large for long comes back
    // as the largest long and fails the range test. The bounds must fit an int, and out is written
    // only on success.
    if (end != word.c_str() + word.size() || value < lo || value > hi) {
        return false;
    }
    out = int(value);
    return true;
}

std::string trimmed(const std::string& line) {
    // The carriage return is stripped too, so files with Windows line ends read the same: "
    // end\r" gives "end".
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

class Parser {
public:
    Parser(const std::string& fileName, LevelSource& level) : mFileName(fileName), mLevel(level) {}

    bool run(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // Counting before the line is handled makes the numbers in messages start at 1.
            ++mLine;
            if (!(mBlock.empty() ? command(line) : blockLine(line))) {
                return false;
            }
        }
        if (!mBlock.empty()) {
            // The text has run out, so the message points back to the line that opened the block.
            mLine = mBlockLine;
            return fail("the " + mBlock + " block has no \"end\" line");
        }
        // Accepted widths start at 1, so 0 means that no size line was read; an empty file ends
        // here.
        if (mLevel.width == 0) {
            return fail("no \"size W H\" line");
        }
        return true;
    }

    const std::string& error() const { return mError; }

private:
    // Returns false so that a caller can record the message and give up in one return statement.
    bool fail(const std::string& what) {
        mError = mFileName + ":" + std::to_string(mLine) + ": " + what;
        return false;
    }

    bool command(const std::string& raw) {
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') {
            return true;
        }
        const std::vector<std::string> words = wordsOf(line);
        const std::string& name = words[0];
        if (name == "size") {
            return size(words);
        }
        if (mLevel.width == 0) {
            return fail("\"size W H\" must come first");
        }
        if (name == "map" || name == "xml" || name == "solution" || name == "wrong") {
            if (words.size() != 1) {
                return fail("\"" + name + "\" stands alone on its line");
            }
            // A map writes every cell and would wipe out shapes drawn earlier, so it is refused
            // after a rect or disc. Each kind of block may appear once.
            if ((name == "map" && (mHadMap || mHadShape)) || (name == "xml" && mLevel.hasXml) ||
                (name == "solution" && mHadSolution) || (name == "wrong" && mHadWrongPlay)) {
                return fail(name == "map" && mHadShape ? "the map comes before the shapes"
                                                       : "a second " + name + " block");
            }
            mBlock = name;
            mBlockLine = mLine;
            // Rows are counted anew for each block; mapRow uses the count as the index of the next
            // row.
            mRows = 0;
            if (name == "xml") {
                mLevel.hasXml = true;
                // The block's content starts on the line after "xml", so this is the file line of
                // the first line of XML.
                mLevel.xmlLine = mLine + 1;
            }
            mHadMap |= name == "map";
            mHadSolution |= name == "solution";
            mHadWrongPlay |= name == "wrong";
            return true;
        }
        if (name == "rect" || name == "disc") {
            mHadShape = true;
            return shape(words);
        }
        return fail("unknown line \"" + name + "\" (size, map, rect, disc, xml, solution, wrong)");
    }

    bool size(const std::vector<std::string>& words) {
        int w = 0, h = 0;
        if (mLevel.width != 0) {
            return fail("a second size line");
        }
        if (words.size() != 3 || !wholeNumber(words[1], 1, kMaxWidth, w) || !wholeNumber(words[2], 1, kMaxHeight, h)) {
            return fail("expected size W H (W 1 to 4096, H 1 to 1024)");
        }
        mLevel.width = w;
        mLevel.height = h;
        // Material 0 is empty, so a level without a map block starts as open space for its shapes.
        mLevel.cells.assign(size_t(w) * size_t(h), 0);
        return true;
    }

    bool mapCell(const std::string& word, int& material) {
        // A cell is exactly one character; a longer word gets -1 and the same message as an
        // unknown character.
        material = word.size() == 1 ? materialOfChar(word[0]) : -1;
        if (material < 0) {
            return fail("\"" + word + "\" is not a map cell (one of . # R I A C O w s c W a)");
        }
        return true;
    }

    bool shape(const std::vector<std::string>& words) {
        const int w = mLevel.width, h = mLevel.height;
        int x = 0, y = 0, material = 0;
        if (words[0] == "rect") {
            int rw = 0, rh = 0;
            // The tests run from left to right, so x and y are known when the width and height are
            // limited. In a map 20 wide, x = 15 allows widths 1 to 5. A rect that reaches outside
            // is refused, not clipped.
            if (words.size() != 6 || !wholeNumber(words[1], 0, w - 1, x) || !wholeNumber(words[2], 0, h - 1, y) ||
                !wholeNumber(words[3], 1, w - x, rw) || !wholeNumber(words[4], 1, h - y, rh)) {
                return fail("expected rect X Y W H CELL, inside the map");
            }
            if (!mapCell(words[5], material)) {
                return false;
            }
            for (int cy = y; cy < y + rh; ++cy) {
                for (int cx = x; cx < x + rw; ++cx) {
                    mLevel.cells[size_t(cy) * size_t(w) + size_t(cx)] = uint8_t(material);
                }
            }
            return true;
        }
        int radius = 0;
        // Only the centre has to lie inside the map; the loops below clip the rest at the edges.
        if (words.size() != 5 || !wholeNumber(words[1], 0, w - 1, x) || !wholeNumber(words[2], 0, h - 1, y) ||
            !wholeNumber(words[3], 0, kMaxWidth, radius)) {
            return fail("expected disc X Y R CELL, its centre inside the map");
        }
        if (!mapCell(words[4], material)) {
            return false;
        }
        for (int cy = std::max(0, y - radius); cy <= std::min(h - 1, y + radius); ++cy) {
            for (int cx = std::max(0, x - radius); cx <= std::min(w - 1, x + radius); ++cx) {
                // The edge belongs to the disc. With radius 2 the offset 1,1 gives 2 <= 4 and is
                // filled, 2,1 gives 5 and is not; radius 0 fills the centre alone.
                if ((cx - x) * (cx - x) + (cy - y) * (cy - y) <= radius * radius) {
                    mLevel.cells[size_t(cy) * size_t(w) + size_t(cx)] = uint8_t(material);
                }
            }
        }
        return true;
    }

    bool blockLine(const std::string& raw) {
        // The word closes every kind of block, so an xml block cannot contain a line that reads
        // only "end".
        const bool end = trimmed(raw) == "end";
        if (mBlock == "xml") {
            if (!end) {
                // The XML keeps its indentation and loses only carriage returns. For an empty line
                // find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty
                // line.
                mLevel.xml += raw.substr(0, raw.find_last_not_of('\r') + 1) + "\n";
            }
        } else if (mBlock == "map") {
            if (end) {
                // Too few rows can be noticed only here; mapRow refuses a row too many as it
                // arrives.
                if (mRows != mLevel.height) {
                    return fail("the map has " + std::to_string(mRows) + " rows; size says " +
                                std::to_string(mLevel.height));
                }
            } else if (!mapRow(raw)) {
                return false;
            }
        } else if (!end && !solutionLine(raw, mBlock == "wrong" ? mLevel.wrongPlay : mLevel.solution)) {
            return false;
        }
        if (end) {
            mBlock.clear();
        }
        return true;
    }

    bool mapRow(const std::string& raw) {
        // Only carriage returns are dropped. Blanks count as cells and are refused, and '#' is
        // dirt here, so a map block has no comments or empty lines.
        const std::string row = raw.substr(0, raw.find_last_not_of("\r") + 1);
        // This test comes before any write, as a further row would land past the end of the cells.
        if (mRows == mLevel.height) {
            return fail("more map rows than size says (" + std::to_string(mLevel.height) + ")");
        }
        if (int(row.size()) != mLevel.width) {
            return fail("a map row has " + std::to_string(row.size()) + " cells; size says " +
                        std::to_string(mLevel.width));
        }
        for (int x = 0; x < mLevel.width; ++x) {
            const int material = materialOfChar(row[size_t(x)]);
            if (material < 0) {
                return fail("column " + std::to_string(x) + ": '" + std::string(1, row[size_t(x)]) +
                            "' is not a map cell (one of . # R I A C O w s c W a)");
            }
            // Rows lie one after another: with width 4, column 1 of row 2 is cell 9.
            mLevel.cells[size_t(mRows) * size_t(mLevel.width) + size_t(x)] = uint8_t(material);
        }
        ++mRows;
        return true;
    }

    // Reads a seconds count (above 0, at most an hour) from a word of a step.
    bool seconds(const std::string& word, double& out) {
        char* end = nullptr;
        out = std::strtod(word.c_str(), &end);
        // strtod also accepts words such as "inf" and "nan", which isfinite rejects. An empty word
        // reads as 0 and fails the lower bound.
        return end == word.c_str() + word.size() && std::isfinite(out) && out > 0.0 && out <= 3600.0;
    }

    bool cell(const std::string& x, const std::string& y, Cell& out) {
        if (!wholeNumber(x, 0, mLevel.width - 1, out.x) || !wholeNumber(y, 0, mLevel.height - 1, out.y)) {
            return fail("cell " + x + " " + y + " lies outside the map");
        }
        return true;
    }

    bool solutionLine(const std::string& raw, std::vector<SolutionStep>& steps) {
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') {
            return true;
        }
        const std::vector<std::string> words = wordsOf(line);
        SolutionStep step;
        // The step remembers its line in the level file.
        step.line = mLine;
        if (words[0] == "wait") {
            step.kind = SolutionStep::Wait;
            if (words.size() != 2 || !seconds(words[1], step.seconds)) {
                return fail("expected wait SECONDS (above 0, at most 3600)");
            }
        } else if (words[0] == "hold") {
            step.kind = SolutionStep::Hold;
            Cell where;
            if (words.size() != 4) {
                return fail("expected hold X Y SECONDS");
            }
            if (!cell(words[1], words[2], where)) {
                return false;
            }
            if (!seconds(words[3], step.seconds)) {
                return fail("expected hold X Y SECONDS (above 0, at most 3600)");
            }
            step.cells.push_back(where);
        } else if (words[0] == "tap" || words[0] == "drag") {
            step.kind = words[0] == "tap" ? SolutionStep::Tap : SolutionStep::Drag;
            const size_t coordinates = words.size() - 1;
            // A tap has one x y pair, a drag at least two and no odd number left over: 4 or 6
            // numbers pass, 5 do not. The loop below relies on this when it reads words[i + 1].
            if (step.kind == SolutionStep::Tap ? coordinates != 2 : (coordinates < 4 || coordinates % 2 != 0)) {
                return fail(step.kind == SolutionStep::Tap ? "expected tap X Y" : "expected drag X Y X Y [X Y ...]");
            }
            for (size_t i = 1; i < words.size(); i += 2) {
                Cell where;
                if (!cell(words[i], words[i + 1], where)) {
                    return false;
                }
                step.cells.push_back(where);
            }
        } else {
            return fail("unknown solution step \"" + words[0] + "\" (tap, drag, hold, wait)");
        }
        // The step is added only once it is complete, so a refused line leaves no half-read step
        // in the list.
        steps.push_back(step);
        return true;
    }

    std::string mFileName;
    // The caller's object, filled while parsing; it must outlive the parser and may be half filled
    // after an error.
    LevelSource& mLevel;
    int mLine = 0;
    std::string mError;
    std::string mBlock; // the open block: "map", "xml", "solution", "wrong" or none
    int mBlockLine = 0;
    int mRows = 0;
    // These flags catch repeated or misplaced blocks; for xml the level's own hasXml does that
    // job.
    bool mHadMap = false, mHadShape = false, mHadSolution = false, mHadWrongPlay = false;
};

// Collects cells of one kind of fault into one warning line.
struct Finding {
    int count = 0;
    Cell first;
    void add(int x, int y) {
        // Only the first cell is kept. The scan goes row by row from the top, so it is the topmost
        // one, and the leftmost within its row.
        if (count++ == 0) {
            first = {x, y};
        }
    }
    void report(std::vector<std::string>& out, const std::string& what) const {
        if (count > 0) {
            out.push_back(what + " (" + std::to_string(count) + " cells, the first at " + std::to_string(first.x) +
                          "," + std::to_string(first.y) + ")");
        }
    }
};

} // namespace

// The position in kMaterialChars is the material number, and case matters: 'w' and 'W' are
// different materials. An unknown character gives -1.
int materialOfChar(char c) {
    for (int i = 0; i < kMaterialCount; ++i) {
        if (kMaterialChars[i] == c) {
            return i;
        }
    }
    return -1;
}

// Uses the same character table as the parser, so the rows can be put back into a map block and
// read as the same cells.
std::vector<std::string> LevelSource::rows() const {
    std::vector<std::string> out(size_t(height), std::string(size_t(width), '.'));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out[size_t(y)][size_t(x)] = kMaterialChars[material(x, y)];
        }
    }
    return out;
}

bool parseLevel(const std::string& text, const std::string& fileName, LevelSource& out, std::string& error) {
    // Parsing fills a local level, so after an error out still holds what it held before.
    LevelSource level;
    Parser parser(fileName, level);
    if (!parser.run(text)) {
        error = parser.error();
        return false;
    }
    out = std::move(level);
    return true;
}

bool readLevelFile(const std::string& path, LevelSource& out, std::string& error) {
    // Binary mode keeps the bytes as they are; the parser deals with carriage returns itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return parseLevel(text, path, out, error);
}

bool replaceXmlBlock(const std::string& text, const std::string& fileName, const std::string& xml,
                     std::string& out, std::string& error) {
    LevelSource level;
    // The text must parse before it is edited: the walk below does no checking of its own and
    // relies on each block having its "end".
    if (!parseLevel(text, fileName, level, error)) {
        return false;
    }
    std::string block = xml;
    // Without a final newline the closing "end" would be glued to the last line of the XML and no
    // longer close the block.
    if (!block.empty() && block.back() != '\n') {
        block += '\n';
    }
    {
        std::istringstream lines(block);
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            // Compared after trimming, just as the parser does, so an indented "end" is refused
            // too.
            if (trimmed(line) == "end") {
                error = "the new XML's line " + std::to_string(number) + " reads \"end\", which would close the block";
                return false;
            }
        }
    }
    // The lines are walked as the parser walks them: blocks run from their opening line to
    // their "end"; the xml block's own lines are swapped.
    std::istringstream in(text);
    std::string openBlock;
    bool replaced = false;
    out.clear();
    for (std::string line; std::getline(in, line);) {
        const std::string word = trimmed(line);
        if (openBlock.empty()) {
            out += line + "\n";
            // A wrong block is not tracked. Its lines are copied either way, and in a text that
            // parsed none of them can read as one of these opening words.
            if (word == "map" || word == "xml" || word == "solution") {
                openBlock = word;
                if (word == "xml") {
                    // The new lines go right after the opening line; the old ones are then dropped
                    // until "end", which is copied.
                    out += block;
                    replaced = true;
                }
            }
            continue;
        }
        if (word == "end") {
            openBlock.clear();
            out += line + "\n";
        } else if (openBlock != "xml") {
            out += line + "\n";
        }
    }
    // A level without an xml block gets one at the end of the text.
    if (!replaced) {
        out += "xml\n" + block + "end\n";
    }
    LevelSource check;
    // The result is parsed once more as a final test. If that fails, out already holds the new
    // text, so the caller must look at the returned value before using it.
    return parseLevel(out, fileName, check, error);
}

std::vector<std::string> cleanupWarnings(const LevelSource& level) {
    const int w = level.width, h = level.height;
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    // The distance to the nearest edge, 0 on the border itself: in a map of 10 by 8, cell 1,3
    // gives min(1, 3, 8, 4) = 1.
    auto ring = [&](int x, int y) { return std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)); };
    Finding onBorder, nearBorder, lone, thin;
    // The clean-up counts the outside of the map as closed.
    auto open = [&](int x, int y) { return inside(x, y) && !isSolid(level.material(x, y)); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int m = level.material(x, y);
            // Rock, material 2, is the one solid that may touch the border without a warning.
            if (isSolid(m) && m != 2 && ring(x, y) == 0) {
                onBorder.add(x, y);
            }
            if (isSolid(m) && m != 2 && ring(x, y) == 1) {
                // The empty cell between it and the border reads as a tunnel to widen.
                const int outward[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& o : outward) {
                    // Only a truly empty border cell counts; one filled with a fluid gives no
                    // warning.
                    if (inside(o[0], o[1]) && ring(o[0], o[1]) == 0 && level.material(o[0], o[1]) == 0) {
                        nearBorder.add(x, y);
                        // A cell near a corner can have two such neighbours; stopping at the first
                        // keeps it from being counted twice.
                        break;
                    }
                }
            }
            // One open pair, left and right or above and below, is enough. Fluid cells count as
            // open, while dirt on the left or right edge cannot be thin sideways because the
            // outside is closed.
            if (m == 1 && ((open(x - 1, y) && open(x + 1, y)) || (open(x, y - 1) && open(x, y + 1)))) {
                thin.add(x, y);
            }
            if (m == 4 || m == 5) {
                bool kept = false;
                for (int dy = -1; dy <= 1 && !kept; ++dy) {
                    for (int dx = -1; dx <= 1 && !kept; ++dx) {
                        // One of the eight neighbours, diagonals included, must be of the same
                        // material; coal next to algae does not keep it. The test on dx and dy
                        // stops the cell from counting itself.
                        kept = (dx || dy) && inside(x + dx, y + dy) && level.material(x + dx, y + dy) == m;
                    }
                }
                if (!kept) {
                    lone.add(x, y);
                }
            }
        }
    }
    // Each kind of finding gives at most one line, in this fixed order, and a level without
    // findings gives an empty list.
    std::vector<std::string> out;
    onBorder.report(out, "solid cells other than rock touch the border: frame the border with rock or keep a margin");
    nearBorder.report(out, "solid cells stand one empty cell from the border: the clean-up widens that gap");
    lone.report(out, "lone algae or coal cells: the clean-up removes them");
    thin.report(out, "dirt one cell thick (open on both sides): the clean-up removes it");
    return out;
}

} // namespace LevelMake
