#pragma once

namespace Vostrel {

class UTF8Helper {
public:
    enum Shift_Key { Shift_Left = 0, Shift_Right = 1 };

    // Length of a sequence from its lead byte; 0 for a continuation byte or an
    // invalid lead.
    static unsigned getNumCodeBytes(unsigned int leadByte);
    // Code point of a sequence of count bytes (1 to 4; any other count gives 0).
    // Continuation bytes are not checked.
    static unsigned decimalForUTF8Bytes(unsigned char const* bytes, unsigned count);
    static unsigned shiftBits(unsigned value, unsigned n, int key);
    static unsigned shiftBytes(unsigned value, unsigned n, int key);
    static unsigned _shiftLeft(unsigned value, unsigned n) { return n >= 32 ? 0u : value << n; }
    static unsigned _shiftRight(unsigned value, unsigned n) { return n >= 32 ? 0u : value >> n; }
};

} // namespace Vostrel
