// Whole-file reading and writing shared by the content tools. Every call checks each
// read and write, so that a tool can fail loudly instead of leaving a short or empty
// output behind and reporting success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ToolFiles {

// Reads the whole file; false when it cannot be opened or read (a folder, say).
bool readFile(const std::string& path, std::string& out);

// Writes data under "<path>.tmp" and renames it to path once every byte is written
// and the file is closed; on any failure no file is left at either name.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);

// Encodes width x height RGBA pixels (top row first) as PNG and writes it as above.
bool writePNG(const std::string& path, int width, int height, const uint8_t* rgba);

} // namespace ToolFiles
