// Files the platform opens on behalf of the program must lie inside the working folder.
#pragma once

#include <string>

namespace tvkit {

// Resolves `path` (relative to the working folder, or absolute) through every link; true when it
// is a regular file inside the working folder. `resolved` receives the real path, `why` the reason
// for a refusal.
bool resolveFileInWorkingFolder(char const* path, std::string& resolved, std::string& why);

} // namespace tvkit
