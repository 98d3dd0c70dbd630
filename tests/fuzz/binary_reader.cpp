// Reads arbitrary bytes as a binary content stream: the first byte picks the
// order of value kinds, the rest is the stream. Reads past the end must be
// refused without touching memory beyond the buffer.
#include "Vostrel/core/BasicBinaryReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace Vostrel;

namespace {
struct Record {
    uint32_t a, b, c;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0)
        return 0;
    uint8_t plan = data[0];
    // An exactly sized heap copy, so AddressSanitizer sees any overread.
    std::unique_ptr<char[]> copy(new char[size - 1 ? size - 1 : 1]);
    std::copy(data + 1, data + size, copy.get());
    BasicBinaryReader r(copy.get(), size - 1);
    for (int step = 0; step < 4096 && !r.hasError(); ++step) {
        switch ((plan + step) % 7) {
        case 0:
            r.readUInt32();
            break;
        case 1:
            r.readUInt16();
            break;
        case 2:
            r.readFloat();
            break;
        case 3: {
            Vector2 v;
            r.read(v);
            break;
        }
        case 4: {
            Color c;
            r.read(c);
            break;
        }
        case 5: {
            std::string s;
            r.read(s);
            break;
        }
        default: {
            Record rec;
            r.readRecord(rec);
            break;
        }
        }
    }
    return 0;
}
