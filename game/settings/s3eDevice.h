// The device flags that the TV port writes and the game reads, with the quit and video
// queries of the portable device interface built on them. They live in the lowest game
// layer so that the game object and the screens (the main menu's quit choice) reach them
// without including the port; the port's platform callbacks and frame loop write them.
// Each flag is a single atomic value: the platform calls back from its own threads.
#pragma once

#include <atomic>

// 1 while the frame loop runs. It starts at 1 so that a stop requested during start-up
// (a terminate message while loading) ends the loop before its first frame; nothing sets
// it back to 1. Cleared by OpenGLES_Stop and s3eDeviceRequestQuit.
extern std::atomic<int> _gIsRunning;
// 1 once the platform or the remote asked the program to end.
extern std::atomic<int> iDeviceExit;
// True while a platform video plays on media channel 0.
extern std::atomic<bool> bVideoStatus;
// The television volume saved by the movie screen before it raised the volume for a video;
// 0 when nothing is saved. The port puts it back when the program ends.
extern std::atomic<unsigned char> g_AppVolume;

// The volume a video plays at: the saved volume s raised to s + trunc(s x 90 / 100), at
// most 100.
unsigned char videoRaisedVolume(unsigned char saved);
// The raise undone for a volume the viewer changed during the video: trunc(v x 10 / 19)
// (57 -> 30), limited to 1..100.
unsigned char videoVolumeBeforeRaise(unsigned char current);
// Raises the television volume for a video and saves the volume it had in g_AppVolume.
// Nothing happens when the volume cannot be read or reads 0.
void raiseVideoVolume();
// Puts back the volume g_AppVolume saved: the saved value when the television still shows
// the raised one, else the viewer's new volume with the raise undone; g_AppVolume is
// cleared once the volume was set. Nothing happens when nothing is saved or the volume
// cannot be read. A volume of 0 (the viewer muted the television) is left as it is; with
// forgetWhenMuted the saved volume is then forgotten as well.
void restoreVideoVolume(bool forgetWhenMuted);

bool isVideoPlaying();
// True when the platform or the remote asked the program to end.
bool s3eDeviceCheckQuitRequest();
// Ends the frame loop after the current frame (the main menu's quit choice).
void s3eDeviceRequestQuit();
