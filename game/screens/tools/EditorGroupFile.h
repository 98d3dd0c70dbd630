// The level editor's group file (".editordata" beside a level file): which objects belong
// together, by node name.
//
//   <LevelData>
//     <Groups>
//       <Group> <Object name="..."/> ... </Group>
//       ...
//     </Groups>
//   </LevelData>
//
// The reader is bounded, so a broken or hostile file costs little: a file over kMaxBytes
// is refused, groups past kMaxGroups and members past kMaxMembers of a group are dropped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tumbel {
namespace EditorGroupFile {

constexpr size_t kMaxBytes = size_t(1) << 20;
constexpr size_t kMaxGroups = 1024;
constexpr size_t kMaxMembers = 1024;

using Groups = std::vector<std::vector<std::string>>;

// The groups of a file, each with its member names in document order. False (groups left
// empty) when the buffer is too large, does not parse, has another root than "LevelData"
// or has no "Groups" element; a "Group" without members is kept, empty. What was dropped
// for a bound is said in dropped (when given).
bool read(char const* buffer, size_t length, Groups& groups, std::string* dropped = nullptr);

// Writes the groups to path atomically (the old file stays when it fails). False when it
// could not be written.
bool write(std::string const& path, Groups const& groups);

} // namespace EditorGroupFile
} // namespace Tumbel
