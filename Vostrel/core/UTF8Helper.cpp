/*
 * Decodes UTF-8 by hand: a sequence is sized from its lead byte, then that many bytes are folded
 * into one code point. The shift helpers are separate from the decoding and take their direction
 * as a key.
 */
#include "Vostrel/core/UTF8Helper.h"

namespace Vostrel {

unsigned UTF8Helper::getNumCodeBytes(unsigned int lead) {
    if ((lead & 0x80u) == 0) {
        return 1;
    }
    if ((lead & 0xE0u) == 0xC0u) {
        return 2;
    }
    if ((lead & 0xF0u) == 0xE0u) {
        return 3;
    }
    if ((lead & 0xF8u) == 0xF0u) {
        return 4;
    }
    return 0;
}

// Strips the marker bits of each byte and joins the rest, six bits per continuation byte: E2 82 AC
// gives 0x2000 | 0x80 | 0x2C = 0x20AC.
unsigned UTF8Helper::decimalForUTF8Bytes(unsigned char const* b, unsigned count) {
    if (!b) {
        return 0;
    }
    switch (count) {
    case 1:
        return b[0];
    case 2:
        return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
    case 3:
        return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
    case 4:
        return (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
    default:
        return 0;
    }
}

unsigned UTF8Helper::shiftBits(unsigned value, unsigned n, int key) {
    if (key == Shift_Left) {
        return _shiftLeft(value, n);
    }
    if (key == Shift_Right) {
        return _shiftRight(value, n);
    }
    return value;
}

unsigned UTF8Helper::shiftBytes(unsigned value, unsigned n, int key) {
    // Tested before n * 8, which would wrap for a huge n and shift by the wrong amount.
    if (n >= 4) {
        return (key == Shift_Left || key == Shift_Right) ? 0u : value;
    }
    return shiftBits(value, n * 8u, key);
}

} // namespace Vostrel
