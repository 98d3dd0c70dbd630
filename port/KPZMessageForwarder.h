// The port's answers to the game's broadcasts: the version request, the language reload,
// full-screen videos on media channel 0 and the progress reset. A forwarder registered for
// every message category hands each broadcast to messageRx_game; start-up creates it once.
#pragma once

#include "Vostrel/core/MessageReceiver.h"

#include <string>

namespace Vostrel {
class Message;
class PropertyList;
} // namespace Vostrel

class KPZMessageForwarder : public Vostrel::MessageReceiver {
public:
    static constexpr int kAllCategories = 0x3f;

    KPZMessageForwarder();
    bool messageRx(Vostrel::Message const& message) override;
};

// Created at start-up, never destroyed.
extern KPZMessageForwarder* _messageForwarder;

namespace Port {
// Creates _messageForwarder unless it exists (start-up, and tests that run without it).
void installMessageForwarder();
// Answers a movie start refused or failed since the last call with MID_NotifyMovieStopped
// (drainPlatformEvents calls it each frame).
void answerRefusedMovie();
} // namespace Port

// True consumes the message:
//   MID_RequestVersion      answers MID_NotifyVersion with "version" (not consumed)
//   MID_ReloadLocalization  reloads both text tables for the current language
//   MID_PlayMovie           plays the "MovieURL" video on channel 0 (not consumed); a start
//                           refused or failed is answered with MID_NotifyMovieStopped on the
//                           next frame
//   MID_StopMovie           stops the video and answers MID_NotifyMovieStopped
//   MID_ResetProgress       replaces the user database by the template's copy; consumed only
//                           when it was replaced (the progress page tells a failure so)
//   MID_CopyFile            copies an edited level file into the user folder's content
//                           overlay (port/EditorFiles.h)
//   MID_RequestDirectoryListing  answers a content folder's listing (port/EditorFiles.h)
bool messageRx_game(Vostrel::Message const& message);

// Replaces the user database by a copy of the template (a content path) and opens it. The
// old file is only ever replaced by a verified copy: when none can be made it is opened
// again, so the game is never left without its database. True when the copy replaced it.
bool resetDatabaseAt(std::string userDatabase, std::string templateDatabase);

namespace Port {

constexpr char const* kVersionFile = "./Tumbel/Script/version.txt";
// Where every video the game may play lies (a content path).
constexpr char const* kMovieFolder = "/Tumbel/Movies/";

// The game's version text: at most the first 254 bytes of the regular file at the path, up
// to the first zero byte; "1.2" when there is no such file; "1.3" unless the text is 1 to
// 6 characters long and holds a ".".
std::string versionText(char const* path = kVersionFile);

// A "MovieURL" the port plays: a content path below kMovieFolder, without a ".." component,
// a scheme ("x://") or a zero byte.
bool isAllowedMovieURL(std::string const& url);

} // namespace Port
