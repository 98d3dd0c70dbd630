// The engine's raw texture container (".vostex"): pixels already padded to
// power-of-two dimensions and already in the GPU pixel format, uploaded straight from
// the file buffer. Little-endian:
//   0  "VOST"       4  version (1)      5  colourspace (0..3)
//   6  width (u16)  8  height (u16)    10  "PADING"
//  16  nextPOT(width) x nextPOT(height) pixels, rows from the top, 4 bytes each for
//      rgba8888 and one native 16-bit word for the other colourspaces.
#pragma once

#include "Vostrel/graphics/TextureSettings.h"

#include <string>

namespace Vostrel {

// Checks the header against the data; on success writes the image size and
// colourspace and returns the first pixel (inside `data`). Refuses (null, outputs
// untouched) a wrong tag or version, an unknown colourspace, a zero size and a pixel
// block whose size does not match the rest of the file.
unsigned char* loadVOST(unsigned char* data, unsigned length, int& width, int& height,
                        TextureInMemoryColorspace& colorspace);

// Writes a container; `pixels` must already be padded and converted. False when the
// file could not be written or the size does not fit the format.
bool saveVOST(unsigned char* pixels, int width, int height, TextureInMemoryColorspace colorspace,
              std::string const& path);

} // namespace Vostrel
