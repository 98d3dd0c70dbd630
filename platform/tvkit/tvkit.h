/*
 * tvkit: the TV platform's system, media and log layer, as a desktop Linux library.
 *
 * Every call answers 0 for success and a non-zero value for failure. The platform calls back
 * into the program from its own threads: the system, key and pointer callbacks from the input
 * thread, the media callback from the media thread. A callback may call back into tvkit (for
 * example TVKIT_MEDIA_PlayBuffer from the media callback or TVKIT_SYSTEM_SetCursorShape from the
 * system callback), but must not call TVKIT_SYSTEM_Finalize or TVKIT_MEDIA_Finalize.
 *
 * System
 *   TVKIT_SYSTEM_Initialize opens the X display named by $DISPLAY and shows the screen: a
 *   1280x720 window whose visual is the one EGL gives the first RGBA8888 configuration (so
 *   eglCreateWindowSurface accepts the window handed out by TVKIT_SYSTEM_GetDisplayId). Without a
 *   display it fails with a message on standard error.
 *
 * Input (on the input thread, from the window's X events)
 *   left button        pointer callback, key 272: pressed 0, released 1, moved while held 2
 *   Return / keypad Enter   pointer callback, key 28 (the pointer's OK key), same conditions
 *   Escape             key callback, key 174 (exit)
 *   BackSpace          key callback, key 412 (back)
 *   F12                pointer callback, key 139 (menu)
 *   wheel              pointer callback, key 0, condition 3, with an additional-input record of
 *                      event type 0x80002 and value +1 (up) or -1 (down)
 *   focus in / out     system message 1 / 2
 *   window closed, SIGTERM, SIGINT   system message 3 (terminate)
 *   Pointer positions are window pixels, origin top left. A held key repeats no presses.
 *
 * Media
 *   Channels 0 to 7: 0 music and video, 1 to 7 effects, mixed in software and played through the
 *   audio device (SDL2). Without a device (or with SDL_AUDIODRIVER=dummy) the mix goes to a null
 *   sink that consumes it in real time, so events keep their timing.
 *   TVKIT_MEDIA_PlayFile  plays a WAV (PCM, 8 or 16 bit, mono or stereo, any rate) or Ogg Vorbis
 *                         file. Flag 0: audio; on channel 0 it loops until stopped. Flag 1: a
 *                         video, which cannot be shown under the GL window: it plays as a silent
 *                         interval (3 s unless --tvkit-video-seconds says otherwise). The path
 *                         must name a regular file inside the working folder; "appsrc://..." is
 *                         accepted and ignored.
 *   TVKIT_MEDIA_PlayBuffer  queues WAV bytes (copied). A buffer that begins with a RIFF header
 *                         sets the channel's format; one without continues the format (and the
 *                         data chunk) of the channel's last header.
 *   Events per channel: 2 started, 3 next buffer (a buffer channel has about 150 ms of audio
 *   left), 1 ended (the channel drained), 0xF000 error (a file could not be decoded).
 *   TVKIT_MEDIA_Stop sends no event, and events not yet delivered for that channel are dropped;
 *   one that the media callback is handling for that channel when Stop is called is waited out
 *   (unless Stop is called from the media callback itself), so no event of what the channel
 *   played before arrives after Stop returns.
 *   TVKIT_MEDIA_Pause / Resume stop and restart that channel's clock only.
 *
 * Log
 *   TVKIT_LOG_DBGPrint writes to standard error.
 *
 * Test aids, read from the argument vector given to TVKIT_SYSTEM_Initialize (arguments that do not
 * begin with "--tvkit-" are left alone; a malformed one is reported and skipped). Every option
 * takes its value as the next argument or after "=":
 *   --tvkit-input-script FILE     timed input played through the X server (XTest), see below
 *   --tvkit-exit-after SECONDS    system message 3 after that many seconds
 *   --tvkit-screenshot MS:PATH    PNG of the window MS milliseconds after start (repeatable)
 *   --tvkit-screenshot-frame N:PATH  PNG of the N-th frame drawn (from 1), read from the program's
 *                                 GL framebuffer in TVKIT_SYSTEM_FrameDrawn (repeatable)
 *   A screenshot PATH ending in ".ppm" is written as a binary PPM, which takes no time to encode.
 *   --tvkit-model TEXT            the model text of TVKIT_SYSTEM_GetSystemInfo
 *   --tvkit-video-seconds SECONDS how long a video (PlayFile flag 1) plays
 * Times count from TVKIT_SYSTEM_Initialize, frames from there too. Input script: one action per
 * line, "#" starts a comment, X and Y are window pixels, NAME is an X key name (Return, Escape,
 * BackSpace, F12, ...); MS may instead be "f" and a frame number (f120: once 120 frames were drawn):
 *   MS move X Y          MS press X Y         MS release X Y       MS click X Y
 *   MS key NAME          MS keydown NAME      MS keyup NAME
 *   MS wheel up|down     MS screenshot PATH   MS quit
 * Actions run in file order, each no earlier than its time.
 */
#ifndef TVKIT_TVKIT_H
#define TVKIT_TVKIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- common types ---------------------------------------------------------------------- */

typedef int TVKIT_CHANNEL;          /* media channel 0..7 */
typedef unsigned int TVKIT_CB_MSG;  /* media event */
typedef int TVKIT_MSG_TYPE_T;       /* system message type */
typedef int TVKIT_KEY_COND_T;       /* key condition */
typedef unsigned long TVKIT_DISPLAY_ID_T; /* the native window handed to EGL (an X11 Window) */

enum {
    TVKIT_CHANNEL_MUSIC = 0,
    TVKIT_CHANNEL_FIRST_EFFECT = 1,
    TVKIT_CHANNEL_COUNT = 8
};

enum {
    TVKIT_CB_MSG_ENDED = 1,
    TVKIT_CB_MSG_STARTED = 2,
    TVKIT_CB_MSG_NEXT_BUFFER = 3,
    TVKIT_CB_MSG_ERROR = 0xF000
};

enum {
    TVKIT_MSG_FOCUS_IN = 1,
    TVKIT_MSG_FOCUS_OUT = 2,
    TVKIT_MSG_TERMINATE = 3
};

/* Key codes (Linux input event codes). */
enum {
    TVKIT_KEY_NONE = 0,
    TVKIT_KEY_OK = 28,
    TVKIT_KEY_MENU = 139,
    TVKIT_KEY_EXIT = 174,
    TVKIT_KEY_BTN_LEFT = 272,
    TVKIT_KEY_BACK = 412
};

enum {
    TVKIT_KEY_COND_PRESSED = 0,
    TVKIT_KEY_COND_RELEASED = 1,
    TVKIT_KEY_COND_MOVED = 2,      /* pointer moved while a button is held */
    TVKIT_KEY_COND_ADDITIONAL = 3  /* only the additional-input record carries the event */
};

enum { TVKIT_INPUT_EVENT_WHEEL = 0x80002 };

enum { TVKIT_CURSOR_SHAPE_DEFAULT = 0, TVKIT_CURSOR_SHAPE_CUSTOM = 9 };

enum { TVKIT_VOLUME_TYPE_TV = 2, TVKIT_VOLUME_TYPE_COUNT = 4, TVKIT_VOLUME_MAX = 100 };

enum { TVKIT_MEDIA_FLAG_AUDIO = 0, TVKIT_MEDIA_FLAG_VIDEO = 1 };

/* ---- records ----------------------------------------------------------------------------- */

/* Handed with pointer and key events; 16 bytes: event type at byte 8, value at byte 12. */
typedef struct {
    uint32_t timeSeconds;      /* event time, seconds part */
    uint32_t timeMicroseconds; /* event time, microseconds part */
    uint32_t eventType;        /* TVKIT_INPUT_EVENT_WHEEL for a wheel step */
    int32_t value;             /* wheel: +1 up, -1 down */
} TVKIT_ADDITIONAL_INPUT_INFO_T;

typedef int (*TVKIT_SYSTEM_MSG_CALLBACK_T)(TVKIT_MSG_TYPE_T type, unsigned int param,
                                           unsigned char* data, unsigned short length);
typedef int (*TVKIT_KEY_CALLBACK_T)(unsigned int key, TVKIT_KEY_COND_T condition,
                                    TVKIT_ADDITIONAL_INPUT_INFO_T* info);
typedef int (*TVKIT_POINTER_CALLBACK_T)(int x, int y, unsigned int key, TVKIT_KEY_COND_T condition,
                                        TVKIT_ADDITIONAL_INPUT_INFO_T* info);

/* The callbacks record of TVKIT_SYSTEM_Initialize, in this order. Any of them may be null. */
typedef struct {
    TVKIT_SYSTEM_MSG_CALLBACK_T systemMessage;
    TVKIT_KEY_CALLBACK_T key;
    TVKIT_POINTER_CALLBACK_T pointer;
} TVKIT_SYSTEM_CALLBACKS_T;

/* The record begins with the model text. */
typedef struct {
    char modelName[64];
    char softwareVersion[32];
    int32_t panelWidth;
    int32_t panelHeight;
} TVKIT_SYSTEM_INFO_T;

/* Custom cursor, 276 bytes. The image is a PNG inside the working folder; it is scaled to
   width x height (1..256) and shown two-coloured: alpha below 128 is transparent. */
typedef struct {
    char imagePath[256];       /* NUL-terminated */
    int32_t shape;             /* the shape number it is installed as: 9 */
    int32_t hotspotX;
    int32_t hotspotY;
    int32_t visible;           /* 0 installs an invisible cursor */
    int16_t width;
    int16_t height;
} TVKIT_CURSOR_T;

typedef void (*TVKIT_MEDIA_CALLBACK_T)(TVKIT_CHANNEL channel, TVKIT_CB_MSG event);

/* Media configuration, four 32-bit integers. */
typedef struct {
    int32_t audioOutput; /* 1: play through the audio device when one opens; 0: always the null sink */
    int32_t priority;    /* kept for the record; the media thread runs at normal priority */
    int32_t reserved;
    int32_t bufferMs;    /* audio device buffer in milliseconds (5..500; others give 20) */
} TVKIT_MEDIA_CONFIG_T;

/* ---- system -------------------------------------------------------------------------------- */

int TVKIT_SYSTEM_Initialize(int argc, char** argv, const TVKIT_SYSTEM_CALLBACKS_T* callbacks);
int TVKIT_SYSTEM_Finalize(void);
/* Test aid: the program calls it once per frame, after drawing the frame and before presenting it,
 * on the thread whose GL context drew it. Frame screenshots and script actions waiting for this
 * frame are taken then. Does nothing before TVKIT_SYSTEM_Initialize. */
int TVKIT_SYSTEM_FrameDrawn(void);
int TVKIT_SYSTEM_GetSystemInfo(TVKIT_SYSTEM_INFO_T* info);
int TVKIT_SYSTEM_GetDisplayId(TVKIT_DISPLAY_ID_T* displayId);
int TVKIT_SYSTEM_SetResolution(int width, int height);
int TVKIT_SYSTEM_SetCustomCursor(const TVKIT_CURSOR_T* cursor);
/* shape 0 default, 9 the custom cursor; the other two arguments are 0. */
int TVKIT_SYSTEM_SetCursorShape(int shape, int param1, int param2);
/* Volumes 0..100 per volume type (0..3; 2 is the TV's), kept in memory. */
int TVKIT_SYSTEM_GetVolume(int volumeType, unsigned char* volume);
/* output and mode are 0; the new volume is written to *result when result is not null. */
int TVKIT_SYSTEM_SetVolume(int output, int volumeType, int mode, unsigned char volume,
                           unsigned char* result);

/* ---- log ----------------------------------------------------------------------------------- */

void TVKIT_LOG_DBGPrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* ---- media --------------------------------------------------------------------------------- */

/* config may be null: {1, 0, 0, 20}. */
int TVKIT_MEDIA_Initialize(TVKIT_MEDIA_CALLBACK_T callback, const TVKIT_MEDIA_CONFIG_T* config);
int TVKIT_MEDIA_Finalize(void);
int TVKIT_MEDIA_PlayFile(TVKIT_CHANNEL channel, const char* path, int flag);
int TVKIT_MEDIA_PlayBuffer(TVKIT_CHANNEL channel, const void* data, unsigned int length);
int TVKIT_MEDIA_Stop(TVKIT_CHANNEL channel);
int TVKIT_MEDIA_Pause(TVKIT_CHANNEL channel);
int TVKIT_MEDIA_Resume(TVKIT_CHANNEL channel);

#ifdef __cplusplus
}
#endif

#endif /* TVKIT_TVKIT_H */
