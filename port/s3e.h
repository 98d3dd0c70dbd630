// The system shim: the functions of the portable device interface that the game uses for
// files, time and quitting, over the C library. Results follow that interface: 0 for
// success and 1 for an error unless a function says otherwise. The quit and video queries
// live with the game's settings (game/settings/s3eDevice.h), which the screens include.
#pragma once

#include "game/settings/s3eDevice.h"

#include <cstdint>
#include <cstdio>

// 1 for a regular file that opens for reading (it is closed again), else 0.
int s3eFileCheckExists(char const* path);
int s3eFileDelete(char const* path);
// Creates the folder with mode 0700 under the process's file-creation mask.
int s3eFileMakeDirectory(char const* path);
// The file's size in bytes (the position is kept); -1 for a null or unseekable file.
long s3eFileGetSize(FILE* file);
// Reads at most count elements of size bytes, and no more than the bytes left after the
// current position hold; answers the number of elements read. Size 0 reads nothing.
unsigned int s3eFileRead(void* buffer, unsigned int size, unsigned int count, FILE* file);
unsigned int s3eFileWrite(void const* buffer, unsigned int size, unsigned int count, FILE* file);
void s3eFileClose(FILE* file);
// The system clock in milliseconds as a 32-bit value that wraps.
uint32_t s3eTimerGetMs();

// No effect on this platform, whatever the arguments; each answers 0.
int s3ePointerRegister(...);
int s3ePointerUnRegister(...);
int s3eSurfaceGetInt(...);
int s3eKeyboardUpdate(...);
int s3ePointerUpdate(...);
int s3eDeviceYield(...);
int s3eKeyboardGetState(...);
