// What the two calendar screens (the live calendar and the earlier level grid) do alike when
// a pack is shared: the tweet's fade (the share buttons 210 and 211 fade out for a second,
// the post with a screen capture goes out, they fade back in, the back button 200 held
// meanwhile), the share texts, and the platform's answers about sharing.
#pragma once

#include "Vostrel/core/Color.h"

#include <string>

namespace Vostrel {
class Message;
class WidgetManager;
} // namespace Vostrel

namespace Tumbel {

class CalendarShare {
public:
    static int const kFacebookButton = 210;
    static int const kTwitterButton = 211;
    static int const kBackButton = 200;
    // The buttons fade over this time around the capture.
    static float const kFadeTime;
    // The share text's own parts around the localised text: the account it names and the
    // game's tag.
    static char const* const kHandle;
    static char const* const kTag;

    // "TRI_STAR_PACK_SHARE" with the pack's title for "s" (named values: the localised text
    // is never a printf format), with the account and the tag when asked.
    static std::string text(std::string const& title, bool withHandle);

    // A tweet: holds the back button and starts the fade.
    void startTweet(Vostrel::WidgetManager* manager);
    bool isSharing() const { return mState != 0; }
    int getState() const { return mState; }
    // One step of the tweet; the post goes out with the message once the buttons are gone.
    // True on the step that ends the share (the back button is free again).
    bool step(float dt, Vostrel::WidgetManager* manager, std::string const& message);

    // A Facebook share asks the platform for the network first.
    void startFacebook();
    // The platform's answers: availability shows or hides a share button (only Facebook's
    // is consumed); the network answer, only while a Facebook share waits for it, asks for
    // the login or tells the player there is no network (sound 11 and the dialogue with
    // "ID" 6); the login answer posts the message. False for anything else.
    bool answer(Vostrel::Message const& message, Vostrel::WidgetManager* manager, std::string const& facebookText);

private:
    int mState = 0; // 0 idle, 1 fading out, 3 post due, 2 fading back in
    float mFadeTime = 0.0f;
    bool mNetworkTestPending = false;
    Vostrel::Color mTextColor = Vostrel::Color(0, 0, 0, 255);
};

} // namespace Tumbel
