/*
 * Runs the storyline hub: it loads the layout, routes presses on numbered tiles and answers the
 * game messages that its offers lead to. A press reaches handleEvent, which recovers the tile
 * number from the widget id and looks it up in mButtonInfo; _openTile then either makes an offer
 * or records the storyline in GameSettings and lets _nextScreen choose the screen. Offers finish
 * later, in messageRx, when a dialogue answer or a content state arrives. The first update asks
 * for a network test, whose reply may bring up the rating prompt.
 */
#include "game/screens/legacy/Screen_Hub.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/screens/ScreenProjection.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/Screen_MainMenu_v2.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::SqlValues;
using Vostrel::TextManager;

namespace {

char const* const kLayout = "/Tumbel/Data/SN_Hub.xml";
int const kBackButton = 50;
int const kDebugButton = 70;
int const kDemoTile = 80;
int const kGiftDialogue = 5;
int const kRateDialogue = 4;
int const kNewsDialogue = 15;
char const* const kFirstPack = "LP_LEMONS";

// The hub itself listens to this message class, so messageRx has to return false for ids it does
// not handle.
void send(int id, PropertyList const& payload = PropertyList()) {
    Vostrel::Message message(Vostrel::MC_Game, id);
    message.mProperties = payload;
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

void navigationEvent(char const* button, char const* from) {
    PropertyList properties;
    properties["button_pressed"] = button;
    properties["from_location"] = from;
    GameSettings::sendAnalyticsEvent("navigation_action", properties);
}

// The header and body arguments are text keys, resolved here. The id matters beyond display:
// messageRx compares the "ID" of an answer with the same constants to tell which dialogue was
// answered.
void openDialogue(int id, int type, std::string const& headerKey, std::string const& bodyKey) {
    PropertyList properties;
    properties["ID"] = id;
    properties["DialogueType"] = type;
    properties["Header"] = TextManager::getString(headerKey);
    properties["Body"] = TextManager::getString(bodyKey);
    ScreenSettings::goDialogue(properties);
}

// The values bind in the order of the placeholders: 0 goes to the SET part, the event name to the
// condition. Both answers to the rating dialogue end up here, so declining clears the entry just
// as accepting does.
void clearRatePromptEligible() {
    Vostrel::DatabaseManager::updateEntry(userDataTable(), ud(UD_EventValue) + " = ?", eq(ud(UD_EventName)),
                                          SqlValues{0, "RateMePromptEligible"});
}

std::string const& hub(int column) {
    return TumbelConstants::HubInfoFieldNames[column];
}

} // namespace

// Each value is the base of an id range, and a widget's id is its base plus the tile number. Tile
// numbers need to stay below 300, because play ids start at 2000 and would otherwise run into the
// alert ids at 2300.
std::map<Screen_Hub::HubAction, Screen_Hub::WidgetNameHub> const Screen_Hub::HUB_ACTION_TO_WIDGET_REF_MAP = {
    {HUB_ACTION_TILE, WIDGET_TILE},
    {HUB_ACTION_PLAY, WIDGET_PLAY},
    {HUB_ACTION_ALERT, WIDGET_ALERT},
};

Screen_Hub::Screen_Hub()
    : TQScreen(SCREEN_HUB), Vostrel::MessageReceiver(Vostrel::MC_Game), mGiftButtonID(-1), mNetworkTestSent(false),
      mParticleSet(nullptr) {}

Screen_Hub::~Screen_Hub() {
    delete mParticleSet;
}

// ---- life cycle ---------------------------------------------------------------------------

void Screen_Hub::loadPropertyList(PropertyList const& properties) {
    // The presence of the key is enough; its value is not read.
    if (properties.keyExists("ReloadFonts")) {
        GameSettings::reloadGameFonts();
    }
}

void Screen_Hub::enter() {
    _buildUI();
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    // Group 0 is requested just when another group is current, so music already playing from it is
    // left alone.
    if (sound->getCurrentMusicGroup() != 0 && GameSettings::musicOn) {
        sound->mRequestedMusicGroup = 0;
    }
    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelPackName.clear();
    // Until this point the set is null, which is why update and draw test it first.
    mParticleSet = new Vostrel::ParticleSet(MAX_PARTICLES);
    mParticleSet->mIntegrator.mDamping = 0.001f;
}

void Screen_Hub::_buildUI() {
    // The tiles are not part of the layout file; the completion callback adds them once the
    // layout's widgets exist.
    Vostrel::WidgetHelper::loadWidgetsXML(kLayout, mWidgetManager,
                                          Vostrel::CreateMemberCallbackPtr(*this, &Screen_Hub::_finishedLoadingWidgets));
}

void Screen_Hub::update(float dt, bool) {
    mWidgetManager->update(dt);
    if (mParticleSet) {
        mParticleSet->updateParticles(dt);
    }
    // Asked once in the life of this object, and from update rather than enter. The answer comes
    // back as MID_NotifyNetworkConnection.
    if (!mNetworkTestSent) {
        send(Vostrel::MID_TestNetworkConnection);
        mNetworkTestSent = true;
    }
}

void Screen_Hub::draw(int layer) {
    if (layer == 0) {
        return;
    }
    setScreenProjection();
    struct Range {
        int from;
        int to;
    };
    // Each range is flushed before the next one starts, so layers 6 to 15 land over those up to 5
    // whatever order a batch chooses within itself. The particles follow in a batch of their own,
    // above the widgets.
    static Range const kPasses[] = {{-1, 5}, {6, 15}, {16, -1}};
    for (Range const& pass : kPasses) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mWidgetManager->drawLayerRange(mSpriteBatch, pass.from, pass.to);
        mSpriteBatch.flush();
    }
    if (mParticleSet) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mParticleSet->drawParticles(mSpriteBatch, mParticleTextures, Vostrel::Color(255, 255, 255, 255), 0);
        mSpriteBatch.flush();
    }
}

// ---- input --------------------------------------------------------------------------------

void Screen_Hub::backKeyPressed() {
    // The back button comes through here too, so a second press of either kind does not request
    // the main menu twice.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goMainMenu(false);
}

void Screen_Hub::handleEvent(int id, Vostrel::Widget::WidgetActionRet const&, Vostrel::Widget*) {
    if (id == kBackButton) {
        backKeyPressed();
        return;
    }
    if (id == kDebugButton) {
        ScreenSettings::goDebugMenu(false);
        return;
    }
    for (auto const& row : HUB_ACTION_TO_WIDGET_REF_MAP) {
        // Id 2003 first gives 1003, which is no tile, then 2003 - 2000 = 3, which opens tile 3. Id
        // 2303 gives 1303, 303 and finally 3, the alert of tile 3. The map iterates by ascending
        // action, so the bases are tried in the order 1000, 2000, 2300.
        int const n = id - int(row.second);
        auto const tile = mButtonInfo.find(n);
        if (tile == mButtonInfo.end()) {
            continue;
        }
        if (row.first == HUB_ACTION_ALERT) {
            navigationEvent("whats_new_alert_id", "screen_hub");
            // The title storyline becomes current whichever tile the note belongs to.
            GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
            openDialogue(kNewsDialogue, 0, "WHATS_NEW", tile->second.alertText);
        } else {
            _openTile(n, tile->second);
        }
        return;
    }
}

void Screen_Hub::_openTile(int n, ButtonInfo const& tile) {
    int const s = tile.storyline;
    // Offer tiles leave before anything is written to the settings or the database. The demo
    // request is answered by MID_NotifyDemoContentState, which does the actual screen change.
    if (s == -1) {
        if (n == kDemoTile) {
            send(Vostrel::MID_RequestDemoContentState);
        } else if (n == mGiftButtonID) {
            openDialogue(kGiftDialogue, 2, "GIFT_APP", "GIFT_BODY");
        }
        return;
    }
    // While the title storyline has no star, the other storylines stay shut and a press on them is
    // ignored. This comes before the update below, so a shut tile keeps its row unchanged.
    if (GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL) == 0 && s != TumbelConstants::STORYLINE_TUMBEL &&
        s >= 0) {
        return;
    }
    Vostrel::DatabaseManager::updateEntry("HubInfo", hub(15) + " = ''", eq(hub(0)), SqlValues{n});
    // Must be set before _nextScreen, which branches on it.
    GameSettings::currentStoryline = s;
    if (s != TumbelConstants::STORYLINE_TUMBEL) {
        GameSettings::changeStoryline = true;
    }
    {
        // The inner scope ends the iterator before the screen changes. The lookup uses the first
        // pack whatever storyline was chosen; if its row is absent, no message goes out and the
        // hub still moves on.
        DatabaseIterator it(kKey, TumbelConstants::LevelPackInfoFieldNames[13], kLevelPackInfo, eq(lp(LP_PackName)),
                            "", SqlValues{kFirstPack});
        if (it.next()) {
            GameSettings::currentLevelPackFacebookName = it.getStringAtIndex(0);
            PropertyList payload;
            payload["LevelPackID"] = GameSettings::currentLevelPackFacebookName;
            send(Vostrel::MID_LevelPackSelected, payload);
        }
    }
    _nextScreen();
}

void Screen_Hub::_nextScreen() {
    // With no star in the title storyline there is nothing to choose yet, so the first pack starts
    // directly at index 0. One star is enough to lead to the chapters instead.
    if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_TUMBEL &&
        GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL) == 0) {
        bool wentToLevelSelect = false;
        GameSettings::goPlayPack(kFirstPack, 0, wentToLevelSelect);
        return;
    }
    ScreenSettings::goChapterSelect(false, PropertyList());
}

// ---- messages -----------------------------------------------------------------------------

bool Screen_Hub::messageRx(Vostrel::Message const& message) {
    PropertyList const& payload = message.mProperties;
    // A payload without an id gives -1, which matches none of the dialogue constants.
    int const id = payload.getInt("ID", -1);
    switch (message.mID) {
    case Vostrel::MID_DialogueAccepted:
        if (id == kGiftDialogue) {
            navigationEvent("gift_app_yes", "screen_hub");
            PropertyList url;
            url["URLName"] = 2;
            send(Vostrel::MID_OpenURL, url);
            return true;
        }
        if (id == kRateDialogue) {
            navigationEvent("rate_prompt_yes", "screen_main_menu");
            clearRatePromptEligible();
            PropertyList url;
            url["URLName"] = 3;
            send(Vostrel::MID_OpenURL, url);
            return true;
        }
        return false;
    case Vostrel::MID_DialogueDeclined:
        if (id == kGiftDialogue) {
            navigationEvent("gift_app_no", "screen_hub");
            return true;
        }
        if (id == kRateDialogue) {
            navigationEvent("rate_prompt_no", "screen_main_menu");
            clearRatePromptEligible();
            return true;
        }
        return false;
    case Vostrel::MID_DialogueAlternate:
        // Any alternate answer that carries an id is reported as handled, though nothing is done
        // with it.
        return payload.keyExists("ID");
    case Vostrel::MID_NotifyNetworkConnection:
        _ratePromptCheck(payload);
        return true;
    case Vostrel::MID_NotifyDemoContentState:
        // The stack is emptied first, so the screen pushed below does not lie on top of the hub. A
        // payload without "exists" counts as 0 and takes the branch to the water demo, the one
        // that passes a transition length and pause.
        ScreenManager::popAllScreens();
        if (payload.getInt("exists", 0) == 1) {
            PropertyList properties;
            properties["UnloadCharacters"] = 1;
            ScreenManager::pushScreen(SCREEN_GAME_TRANSITION, properties);
            ScreenManager::commitScreenChanges();
        } else {
            ScreenManager::pushScreen(SCREEN_WATER_DEMO);
            PropertyList list;
            list[Vostrel::Transition::tk_pauseLength] = TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH;
            ScreenManager::commitScreenChanges(1u, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, list);
        }
        return true;
    default:
        return false;
    }
}

void Screen_Hub::_ratePromptCheck(PropertyList const& payload) {
    // A reply without the key counts as offline, and then no prompt appears.
    if (payload.getInt("IsConnected", 0) == 0) {
        return;
    }
    // The live menu's rule, without its "RateAppAvailable" switch.
    if (Screen_MainMenu_v2::_ratePromptDue(false)) {
        openDialogue(kRateDialogue, 3, "RATE_TITLE", "RATE_PROMPT");
    }
}

} // namespace Tumbel
