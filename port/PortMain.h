// The process of the TV port: start-up, the display, the platform's system messages and
// the shut-down, around the frame loop (FrameLoop.h). port/main.cpp only calls runProcess.
#pragma once

#include "platform/tvkit/tvkit.h"

#include <EGL/egl.h>

// Process-wide state of the port (main thread only).
extern EGLDisplay _gEglDisplay;
extern EGLSurface _gEglSurface;
extern EGLContext _gEglContext;
extern int _gDispWidth;
extern int _gDispHeight;
// The custom cursor handed to the platform.
extern TVKIT_CURSOR_T cc;

// Creates the EGL display, a window surface on the platform's window and an OpenGL ES 1
// context (channel sizes from bitsPerPixel: 32 RGBA8888, 24 RGB888, other RGB565); 1 on
// success, 0 on any failure. The last argument is not used.
int OpenGLES_Initialize(int width, int height, int bitsPerPixel, int flag);
// Ends the frame loop after the current frame; safe from any thread (it writes one flag).
void OpenGLES_Stop();
// Releases what OpenGLES_Initialize made.
void OpenGLES_Finalize();
// The platform's system-message callback: queues the type for the frame loop (the payload
// is not used). Answers 0.
int MsgEventHandler(TVKIT_MSG_TYPE_T type, unsigned int param, unsigned char* data, unsigned short length);

namespace Port {

// A queued system message: 1 focus in (custom cursor), 2 focus out (default cursor once
// the player chose to quit), 3 terminate (the television volume put back, the music
// channel stopped, the loop ended after its frame, the default cursor).
void handleSystemMessage(int type);

// The whole process: start-up, frame loop, shut-down. 0 after an orderly run; 1 when the
// crash handler, the platform's system or media layer, or the display cannot be set up
// (the display's failure still runs the whole shut-down first).
int runProcess(int argc, char** argv);

} // namespace Port
