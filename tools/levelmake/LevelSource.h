// The level source format (".level"): a level's material map as text, the shapes drawn
// over it, its level XML and a solution, read into memory for the level maker and for
// tests that build worlds from ASCII art and replay solutions.
//
// Lines outside blocks: a line whose first non-blank character is '#' is a comment.
//
//   size W H              the map's width and height in cells (first line; 1..4096 x 1..1024)
//   map                   H rows of exactly W cells, row 0 at the top, then a line "end":
//                           .  empty           #  dirt           R  rock
//                           I  ice             A  algae          C  coal
//                           O  object solid    w  water          s  steam
//                           c  cloud           W  cloud with water   a  acid water
//                         Without a map every cell starts empty.
//   rect X Y W H M        fill the W x H cells from column X, row Y with map cell M
//   disc X Y R M          fill the cells whose centre lies within R cells of cell (X, Y)
//   xml ... end           the level XML (root "Objects"), copied out as it stands
//   solution ... end      how to win, in cells: "tap X Y", "drag X Y X Y [X Y ...]" (the
//                         finger's path), "hold X Y SECONDS" (a finger kept down), "wait SECONDS"
//   wrong ... end         a play that loses the level, in the same steps (losable levels only)
//
// Shapes come after the map and are drawn in order, each over the cells before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LevelMake {

constexpr int kMaxWidth = 4096;
constexpr int kMaxHeight = 1024;

// The map character of each material, indexed by TumbelConstants::MaterialType.
constexpr char kMaterialChars[] = ".#RIACOwscWa";
constexpr int kMaterialCount = 12;

// The material index (TumbelConstants::MaterialType) of a map character; -1 for none.
int materialOfChar(char c);

struct Cell {
    int x = 0, y = 0;
};

struct SolutionStep {
    enum Kind { Tap, Drag, Wait, Hold };
    Kind kind = Tap;
    std::vector<Cell> cells; // one for a tap or a hold, the path (two or more) of a drag
    double seconds = 0.0;    // a wait, or how long a hold keeps the finger down
    int line = 0;            // source line, for messages
};

struct LevelSource {
    int width = 0, height = 0;
    std::vector<uint8_t> cells; // material indexes, row after row from the top
    bool hasXml = false;
    std::string xml;
    int xmlLine = 0; // source line of the first XML line
    std::vector<SolutionStep> solution;
    std::vector<SolutionStep> wrongPlay; // empty for a level that cannot be lost

    int material(int x, int y) const { return cells[size_t(y) * size_t(width) + size_t(x)]; }
    // The map as rows of map characters.
    std::vector<std::string> rows() const;
};

// Reads a level source. On a fault, false with "<fileName>:<line>: <what>" in error.
bool parseLevel(const std::string& text, const std::string& fileName, LevelSource& out, std::string& error);
// Reads a level source file (the file name is used in messages).
bool readLevelFile(const std::string& path, LevelSource& out, std::string& error);

// The source text with the lines of its xml block replaced by xml (every other line, the
// map, the shapes, the comments and the solution, as it stands; a block is added at the end
// when there is none). False with a reason when the text does not read as a level source
// or xml would not stay one block (a line that reads "end" would close it early).
bool replaceXmlBlock(const std::string& text, const std::string& fileName, const std::string& xml,
                     std::string& out, std::string& error);

// Cells the terrain clean-up would erase or eat into when the level loads: solid cells
// on the border or one cell from it without a rock frame, and lone algae or coal cells.
// One line per kind of fault, naming the first cell and the count.
std::vector<std::string> cleanupWarnings(const LevelSource& level);

} // namespace LevelMake
