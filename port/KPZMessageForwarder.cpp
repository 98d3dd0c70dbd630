#include "port/KPZMessageForwarder.h"

#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/TumbelGame.h"
#include "game/settings/s3eDevice.h"
#include "port/ContentFiles.h"
#include "port/EditorFiles.h"
#include "port/FrameLoop.h"
#include "port/PlatformEvents.h"
#include "port/PortDiagnostics.h"
#include "port/s3e.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

KPZMessageForwarder* _messageForwarder = nullptr;

namespace {

size_t const kVersionBytes = 254;
size_t const kMaxVersionLength = 6;
char const* const kDefaultVersion = "1.2"; // no version file
char const* const kFallbackVersion = "1.3"; // a version file with no usable text

void broadcast(int id, Vostrel::PropertyList const& properties = Vostrel::PropertyList()) {
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(Vostrel::Message(Vostrel::MC_Game, id, properties));
}

// The movie screen waits for this before it moves on.
void notifyMovieStopped() {
    broadcast(Vostrel::MID_NotifyMovieStopped);
}

// A start that was refused or failed, answered with the next frame's platform events: the
// movie screen asks for its movie before its wait has begun, so an answer given inside the
// request would be missed and the screen would wait for ever.
bool gMovieRefused = false;

void refuseMovie() {
    gMovieRefused = true;
}

void sendVersion() {
    Vostrel::PropertyList properties;
    properties.setValueForKey("version", Vostrel::Property(Port::versionText()));
    broadcast(Vostrel::MID_NotifyVersion, properties);
}

void playMovie(Vostrel::PropertyList const& properties) {
    if (!properties.keyExists("MovieURL")) {
        std::printf("\nno movie url to play the movie");
        std::fflush(stdout);
        return;
    }
    // A refused or failed video still ends with the stop notification (on the next frame),
    // so that the movie screen moves on.
    std::string const url = properties["MovieURL"].asString();
    if (!Port::isAllowedMovieURL(url)) {
        Port::diagnostic("movie url \"%s\" refused: not a video of %s", url.c_str(), Port::kMovieFolder);
        refuseMovie();
        return;
    }
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    sound->stopAllSoundChannels();
    sound->stopMusic();

    // The working folder is the content folder (the environment's PWD may be missing).
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) {
        Port::diagnostic("the working folder cannot be read; the movie is not played");
        refuseMovie();
        return;
    }
    std::string const path = std::string(folder) + url;
    std::printf("\n\nplaying video file : %s\n\n", path.c_str());
    std::fflush(stdout);

    TVKIT_MEDIA_Stop(TVKIT_CHANNEL_MUSIC);
    // What channel 0 reported before belongs to the music, not to this video.
    Port::platformEvents().dropMediaEvents(TVKIT_CHANNEL_MUSIC);
    int const result = TVKIT_MEDIA_PlayFile(TVKIT_CHANNEL_MUSIC, path.c_str(), TVKIT_MEDIA_FLAG_VIDEO);
    if (result != 0) {
        Vostrel::Logger::printf("KPZ", 5, "video file failed to play with result : %d", result);
        refuseMovie();
        return;
    }
    bVideoStatus = true;
}

void stopMovie() {
    std::printf("\n recieved movie destroy message ");
    std::fflush(stdout);
    if (!isVideoPlaying()) {
        Vostrel::Logger::printf("KPZ", 5, "video play requested to be stopped when music is stil playing");
        return;
    }
    TVKIT_MEDIA_Stop(TVKIT_CHANNEL_MUSIC);
    // Cleared before the notification: a receiver may start the next video at once.
    bVideoStatus = false;
    notifyMovieStopped();
}

bool resetProgress() {
    if (!tumbel) {
        Port::diagnostic("progress reset asked for before the game exists; nothing done");
        return false;
    }
    return resetDatabaseAt(tumbel->getUserDatabasePath(), Port::kTemplateDatabase);
}

} // namespace

KPZMessageForwarder::KPZMessageForwarder() : MessageReceiver(kAllCategories) {}

void Port::answerRefusedMovie() {
    if (gMovieRefused) {
        gMovieRefused = false;
        notifyMovieStopped();
    }
}

void Port::installMessageForwarder() {
    if (!_messageForwarder) {
        _messageForwarder = new KPZMessageForwarder();
    }
}

bool KPZMessageForwarder::messageRx(Vostrel::Message const& message) {
    return messageRx_game(message);
}

bool messageRx_game(Vostrel::Message const& message) {
    switch (message.mID) {
    case Vostrel::MID_RequestVersion:
        sendVersion();
        return false;
    case Vostrel::MID_ReloadLocalization:
        loadLocalizationScript();
        return true;
    case Vostrel::MID_PlayMovie:
        playMovie(message.mProperties);
        return false;
    case Vostrel::MID_StopMovie:
        stopMovie();
        return true;
    case Vostrel::MID_ResetProgress:
        return resetProgress();
    case Vostrel::MID_CopyFile:
        Port::answerCopyFile(message.mProperties);
        return true;
    case Vostrel::MID_RequestDirectoryListing:
        Port::answerDirectoryListing(message.mProperties);
        return true;
    default:
        return false;
    }
}

bool resetDatabaseAt(std::string userDatabase, std::string templateDatabase) {
    std::string const source = Port::contentFile(templateDatabase);
    bool const replaced = Vostrel::VostrelGame::replaceDatabaseFile(source, userDatabase);
    if (!replaced) {
        Port::diagnostic("progress reset: %s could not replace %s; the old database is kept", source.c_str(),
                         userDatabase.c_str());
    }
    if (!Vostrel::DatabaseManager::openDatabase(userDatabase)) {
        Port::diagnostic("progress reset: %s cannot be opened", userDatabase.c_str());
        if (Vostrel::DatabaseManager::isReadOnlySession()) {
            // A session without a player file plays on the shipped one: it goes on doing so.
            Vostrel::DatabaseManager::openDatabase(source);
        }
        return false;
    }
    return replaced;
}

namespace Port {

std::string versionText(char const* path) {
    std::string text = kDefaultVersion;
    FILE* file = std::fopen(path, "rb");
    if (file) {
        // Only a regular file is a version file (a folder opens too).
        struct stat status {};
        if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
            text.clear();
            if (s3eFileGetSize(file) > 0) {
                char buffer[kVersionBytes + 1] = {};
                s3eFileRead(buffer, 1, kVersionBytes, file);
                text = buffer;
            }
        }
        s3eFileClose(file);
    }
    if (text.empty() || text.size() > kMaxVersionLength || text.find('.') == std::string::npos) {
        text = kFallbackVersion;
    }
    return text;
}

bool isAllowedMovieURL(std::string const& url) {
    std::string const folder = kMovieFolder;
    return url.size() > folder.size() && url.compare(0, folder.size(), folder) == 0 &&
           url.find("://") == std::string::npos && !Vostrel::StringHelper::climbsOut(url);
}

} // namespace Port
