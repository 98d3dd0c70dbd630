/*
 * Maps file and clock calls onto the C library and the port's clock. Null arguments get the error
 * or empty result before the library sees them, and reading asks for the file's size first so that
 * it can limit the request. The device calls at the end accept anything and answer 0.
 */
#include "port/s3e.h"

#include "port/PortClock.h"
#include "port/PortDiagnostics.h"

#include <sys/stat.h>

#include <cstdio>

int s3eFileCheckExists(char const* path) {
    struct stat status {};
    // A folder is refused here because on Linux fopen can open one for reading.
    if (!path || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        return 0;
    }
    std::fclose(file);
    return 1;
}

int s3eFileDelete(char const* path) {
    // The && binds before the ?:, so a null path also answers 1.
    return path && std::remove(path) == 0 ? 0 : 1;
}

int s3eFileMakeDirectory(char const* path) {
    // Only the owner may read or change the player's files; the process's mask stays.
    return path && mkdir(path, 0700) == 0 ? 0 : 1;
}

long s3eFileGetSize(FILE* file) {
    if (!file) {
        return -1;
    }
    long const position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    long const size = std::ftell(file);
    // Puts the caller's position back; s3eFileRead relies on this when it reads right after asking
    // for the size.
    std::fseek(file, position, SEEK_SET);
    return size;
}

unsigned int s3eFileRead(void* buffer, unsigned int size, unsigned int count, FILE* file) {
    if (!buffer || !file || size == 0 || count == 0) {
        return 0;
    }
    long const position = std::ftell(file);
    long const total = s3eFileGetSize(file);
    Port::diagnostic("Current read position : %ld", position);
    // Catches a failed size of -1 too, and keeps the subtraction below from going negative.
    if (position < 0 || total < position) {
        return 0;
    }
    // Only whole elements count: 10 bytes left with size 4 give 2. The comparison is made before
    // narrowing, so a large remainder is not cut to 32 bits.
    unsigned long const available = static_cast<unsigned long>(total - position) / size;
    unsigned int const wanted = available < count ? static_cast<unsigned int>(available) : count;
    unsigned int const read = static_cast<unsigned int>(std::fread(buffer, size, wanted, file));
    Port::diagnostic("no of bytes read : %lu", static_cast<unsigned long>(read) * size);
    return read;
}

unsigned int s3eFileWrite(void const* buffer, unsigned int size, unsigned int count, FILE* file) {
    if (!buffer || !file || size == 0) {
        return 0;
    }
    unsigned int const written = static_cast<unsigned int>(std::fwrite(buffer, size, count, file));
    Port::diagnostic("no of bytes written : %lu", static_cast<unsigned long>(written) * size);
    return written;
}

void s3eFileClose(FILE* file) {
    if (file) {
        std::fclose(file);
    }
}

uint32_t s3eTimerGetMs() {
    return Port::PortClock::current().wallMilliseconds();
}

int s3ePointerRegister(...) {
    return 0;
}
int s3ePointerUnRegister(...) {
    return 0;
}
int s3eSurfaceGetInt(...) {
    return 0;
}
int s3eKeyboardUpdate(...) {
    return 0;
}
int s3ePointerUpdate(...) {
    return 0;
}
int s3eDeviceYield(...) {
    return 0;
}
int s3eKeyboardGetState(...) {
    return 0;
}
