// UTF-8 decoding shared by the content tools that read texts and by their tests
// (header only, so that a test can use it without the tools' file writers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ToolFiles {

// Appends the code points of UTF-8 text; false at the first malformed sequence.
inline bool decodeUTF8(const std::string& text, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        const int length = lead < 0x80          ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const uint8_t next = static_cast<uint8_t>(text[i + k]);
            if ((next >> 6) != 2) {
                return false;
            }
            code = code << 6 | (next & 0x3Fu);
        }
        out.push_back(code);
        i += static_cast<size_t>(length);
    }
    return true;
}

} // namespace ToolFiles
