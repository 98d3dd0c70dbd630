// What the two calendar screens (the live calendar over a pack's sandbox and the earlier
// level grid) do alike with their numbered day buttons: reading the pack's days, the faces
// and found-item markers, the gift icons over timed days (a closed one idles as a teaser; one
// that opened since the last visit opens as a gift after the entry transition and grows its
// button back from nothing), the squash of a pressed teaser and the opening-date alert.
// Buttons are named by day (the screen's first day button id + day), so a rebuilt layout
// never leaves a sprite pointing at a deleted widget.
#pragma once

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/menus/CalendarDays.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {
class Curve;
class Sprite;
class SpriteBatch;
class Widget;
class WidgetManager;
class Widget_PushButton;
} // namespace Vostrel

namespace Tumbel {

class CalendarBoard {
public:
    static char const* const kIconTextures[3];
    static char const* const kIconSprites[3];
    static char const* const kClearTexture;
    static char const* const kGrowCurve;
    // A gift fades and grows its button over this time.
    static float const kFadeTime;
    // Between the end of the entry transition and the first gift's opening.
    static float const kUnlockWaitTime;
    // The teasers' idle animation advances on ticks this far apart.
    static float const kIdleTime;

    // firstDayId: the widget id of day 0 (days are firstDayId + day).
    CalendarBoard(Vostrel::WidgetManager*& manager, int firstDayId);
    ~CalendarBoard();
    CalendarBoard(CalendarBoard const&) = delete;
    CalendarBoard& operator=(CalendarBoard const&) = delete;

    // The pack's LevelInfo rows in ID then IsBonus order (no rows for an empty pack name).
    static std::vector<CalendarDays::Row> readDays(std::string const& pack);
    // The layout a pack names in its LevelPackInfo column: "/Tumbel/Data/" + the name when
    // it is a plain file name; the default for no row, '' or anything else (logged).
    static std::string packLayout(std::string const& pack, std::string const& column,
                                  std::string const& defaultLayout);
    // Stores a timed day whose start has come as unlocked (by its Name).
    static void storeOpened(CalendarDays::Row const& row);

    // Normal and hilight textures of the template face, pressed tint white (a missing
    // template is logged and changes nothing).
    void setFace(Vostrel::Widget_PushButton* button, int templateId) const;
    // The clear face of a timed day shown closed: its height follows the clear texture's
    // aspect at the button's present horizontal scale.
    static void setClearFace(Vostrel::Widget_PushButton* button);
    // The found-item marker of a day, copied from the template label as widget
    // markerFirstId + day at the button's place (template position minus day 0's). With
    // pictureFirstId >= 0 its texture is that of picture pictureFirstId + the collectible's
    // index; with -1 the template's own. Nothing for a collectible with no index.
    void addMarker(int day, Vostrel::Widget_PushButton* button, std::string const& collectible, int markerTemplateId,
                   int markerFirstId, int pictureFirstId) const;

    // The closed icon over a timed day not yet open; it starts idling after a random delay
    // of up to 2 s (a fixed seed of rand() gives fixed delays).
    Vostrel::Sprite* addTeaser(int day, Vostrel::Widget_PushButton* button);
    // The gift over a timed day opened on this visit; the first one sets the gifts' scale
    // range from the button, the sprite and the icon texture.
    Vostrel::Sprite* addGift(int day, Vostrel::Widget_PushButton* button);
    // The fit rule: the sprite's larger side spans the button (a zero size keeps (1, 1)).
    static void fit(Vostrel::Sprite* sprite, Vostrel::Widget* button);

    // The entry transition has ended: the first gift opens after kUnlockWaitTime.
    void armUnlockWait() { mUnlockWaitTime = kUnlockWaitTime; }
    // Restarts the squash of a day's teaser (nothing for a day without one).
    void jiggleTeaser(int day, float duration);
    // The per-frame steps: teasers' delays, teaser squashes (by the jiggle curve), the
    // unlock wait, the idle tick, the gifts' opening and fading with their buttons' growth
    // (buttonSize and buttonTextScale times the grow curve); the gifts go once the last has
    // faded. A missing curve leaves its squash or growth out.
    void update(float dt, Vostrel::Curve const* jiggleCurve, Vostrel::Curve const* growCurve,
                Vostrel::Vector2 const& buttonSize, float buttonTextScale);
    // Places every sprite on its button.
    void placeSprites();
    void drawGifts(Vostrel::SpriteBatch& batch) const;
    void drawTeasers(Vostrel::SpriteBatch& batch) const;
    void clear();

    // Called as a gift starts opening (its index in the gift list and its day).
    std::function<void(int gift, int day)> onGiftOpening;

    std::vector<Vostrel::Sprite*> const& getTeasers() const { return mTeasers; }
    std::vector<Vostrel::Sprite*> const& getGifts() const { return mGifts; }
    // Seconds before a teaser starts idling; 0 or less once it has started.
    float getTeaserDelay(Vostrel::Sprite* teaser) const;
    Vostrel::Sprite* spriteOfDay(int day) const;
    Vostrel::Vector2 const& getGiftStartScale() const { return mGiftStartScale; }
    Vostrel::Vector2 const& getGiftEndScale() const { return mGiftEndScale; }
    float getUnlockWaitTime() const { return mUnlockWaitTime; }
    int getCurrentGift() const { return mCurrentGift; }

    // The opening-date alert of a closed timed day: looks the level up by name in the pack;
    // for a timed level pushes the full-screen alert with "DO_NOT_OPEN" formatted with its
    // start date and returns true (false for any other level or no row; an unusable date
    // is logged and shows nothing).
    static bool alertOpeningDate(std::string const& levelName, std::string const& pack);

private:
    Vostrel::Widget_PushButton* _button(int day) const;
    Vostrel::Sprite* _makeSprite(int day, Vostrel::Widget_PushButton* button);
    void _openGift(int index);
    void _spriteEvent(void* parameters);
    void _deleteGifts();

    Vostrel::WidgetManager*& mManager;
    int mFirstDayId;
    std::vector<Vostrel::Sprite*> mTeasers;
    std::map<Vostrel::Sprite*, float> mTeaserDelay;
    std::map<Vostrel::Sprite*, float> mTeaserJiggle;
    std::vector<Vostrel::Sprite*> mGifts;
    std::vector<float> mGiftFadeTime;
    std::vector<bool> mGiftFading;
    std::map<Vostrel::Sprite*, int> mSpriteDay;
    std::map<int, Vostrel::Sprite*> mDaySprite;
    Vostrel::Vector2 mGiftStartScale;
    Vostrel::Vector2 mGiftEndScale;
    float mUnlockWaitTime;
    bool mStartGiftAnimation;
    int mCurrentGift;
    float mIdleTimer;
};

} // namespace Tumbel
