// The floor of the game's start-up: a program that does only what any program on the
// platform must before its first frame (the platform's window, EGL and an OpenGL ES 1
// context through the port's own set-up, one clear and one swap), prints
// "first frame presented" and ends. StartupTime runs it beside the game.
#include "port/PortMain.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <cstdio>

int main(int argc, char** argv) {
    TVKIT_SYSTEM_CALLBACKS_T const callbacks = {nullptr, nullptr, nullptr};
    if (TVKIT_SYSTEM_Initialize(argc, argv, &callbacks) != 0) {
        return 1;
    }
    int status = 1;
    if (OpenGLES_Initialize(1280, 720, 32, 1)) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        eglSwapBuffers(_gEglDisplay, _gEglSurface);
        std::printf("first frame presented\n");
        std::fflush(stdout);
        status = 0;
    }
    OpenGLES_Finalize();
    TVKIT_SYSTEM_Finalize();
    return status;
}
