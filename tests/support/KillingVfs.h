// An SQLite file layer that kills its own process at a chosen point of the writes, as a
// kill -9 (or, for a torn write, a power cut in the middle of one) would stop the program:
// every write, truncate, sync and delete that SQLite does is a point, counted from 1, and
// the process dies before it, half-way through it (a write) or just after it.
// Install it in a child process only, as the default layer, before the connection opens.
#pragma once

#include <sqlite3.h>

#include <signal.h>

#include <cstring>

namespace TestSupport {

class KillingVfs {
public:
    enum When { Before, Torn, After };

    // The process dies at point `at` (never when at is 0). Installed once; later calls set
    // a new point.
    static void install(long at, When when) {
        sKillAt = at;
        sWhen = when;
        sPoints = 0;
        if (sBase) {
            return;
        }
        sBase = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs;
        std::memset(&vfs, 0, sizeof vfs);
        vfs.iVersion = 1;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + sBase->szOsFile;
        vfs.mxPathname = sBase->mxPathname;
        vfs.zName = "killing";
        vfs.xOpen = &open;
        vfs.xDelete = &remove;
        vfs.xAccess = [](sqlite3_vfs*, char const* name, int flags, int* out) {
            return sBase->xAccess(sBase, name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, char const* name, int size, char* out) {
            return sBase->xFullPathname(sBase, name, size, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, char const* name) { return sBase->xDlOpen(sBase, name); };
        vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { sBase->xDlError(sBase, size, out); };
        vfs.xDlSym = [](sqlite3_vfs*, void* handle, char const* name) { return sBase->xDlSym(sBase, handle, name); };
        vfs.xDlClose = [](sqlite3_vfs*, void* handle) { sBase->xDlClose(sBase, handle); };
        vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) { return sBase->xRandomness(sBase, size, out); };
        vfs.xSleep = [](sqlite3_vfs*, int micro) { return sBase->xSleep(sBase, micro); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* now) { return sBase->xCurrentTime(sBase, now); };
        vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
            return sBase->xGetLastError ? sBase->xGetLastError(sBase, size, out) : 0;
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    // Points passed so far; counting starts again from 0.
    static long points() { return sPoints; }
    static void resetPoints() { sPoints = 0; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static void before() {
        if (++sPoints == sKillAt && sWhen != After) {
            raise(SIGKILL);
        }
    }
    static int after(int rc) {
        if (sPoints == sKillAt && sWhen == After) {
            raise(SIGKILL);
        }
        return rc;
    }

    static sqlite3_io_methods const* methods() {
        static sqlite3_io_methods m = [] {
            sqlite3_io_methods io;
            std::memset(&io, 0, sizeof io);
            io.iVersion = 1;
            io.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            io.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
                return real(f)->pMethods->xRead(real(f), data, amount, offset);
            };
            io.xWrite = [](sqlite3_file* f, void const* data, int amount, sqlite3_int64 offset) {
                if (sWhen == Torn && sPoints + 1 == sKillAt) {
                    real(f)->pMethods->xWrite(real(f), data, amount / 2, offset);
                }
                before();
                return after(real(f)->pMethods->xWrite(real(f), data, amount, offset));
            };
            io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                before();
                return after(real(f)->pMethods->xTruncate(real(f), size));
            };
            io.xSync = [](sqlite3_file* f, int flags) {
                before();
                return after(real(f)->pMethods->xSync(real(f), flags));
            };
            io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return real(f)->pMethods->xFileSize(real(f), size);
            };
            io.xLock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
            io.xUnlock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
            io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return real(f)->pMethods->xCheckReservedLock(real(f), out);
            };
            io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return real(f)->pMethods->xFileControl(real(f), op, arg);
            };
            io.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            io.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            return io;
        }();
        return &m;
    }

    static int open(sqlite3_vfs*, char const* name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->base.pMethods = nullptr;
        int rc = sBase->xOpen(sBase, name, f->real, flags, outFlags);
        if (rc == SQLITE_OK && f->real->pMethods) {
            f->base.pMethods = methods();
        }
        return rc;
    }

    static int remove(sqlite3_vfs*, char const* name, int syncDir) {
        before();
        return after(sBase->xDelete(sBase, name, syncDir));
    }

    static inline sqlite3_vfs* sBase = nullptr;
    static inline long sKillAt = 0;
    static inline When sWhen = Before;
    static inline long sPoints = 0;
};

} // namespace TestSupport
