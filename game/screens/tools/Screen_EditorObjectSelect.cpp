/*
 * Shows a scrolling palette of the object descriptions and hands the tapped one to the level
 * editor. Entering sets the camera, loads the widgets and broadcasts a request for a directory
 * listing; the answer arrives in messageRx, and _build then makes one object per usable file and
 * packs them into rows. Canvas events either set a scroll speed, which update() applies and damps,
 * or pick the object under a point. Drawing and picking both go by the bounding boxes of the
 * objects in mObjects, which this screen owns and deletes on exit.
 */
#include "game/screens/tools/Screen_EditorObjectSelect.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/objects/InteractiveObject.h"
#include "game/screens/ScreenProjection.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/tools/Screen_Editor.h"

#include <GLES/gl.h>

#include <cmath>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;

// Applied once per update() call, whatever its dt. A fling starting at speed v therefore travels
// about v / (1 - 0.95) = 20 v in all.
const float Screen_EditorObjectSelect::VEL_DAMPING = 0.95f;
// World units, kept free at the view's edges and between neighbours in a row.
const float Screen_EditorObjectSelect::OBJECT_PADDING = 4.0f;

namespace {

char const* const kLayout = "/Tumbel/Data/SN_EditorObjectSelect.xml";
// These two descriptions get an extra sprite in _makeObject for their picture in the palette.
char const* const kStar = "/Tumbel/Objects/star_platinum.hs";
char const* const kTube = "/Tumbel/Objects/tube_new.hs";

} // namespace

Screen_EditorObjectSelect::Screen_EditorObjectSelect()
    : TQScreen(SCREEN_EDITOR_OBJECT_SELECT), Vostrel::MessageReceiver(Vostrel::MC_Game), mCloseAfterPick(true) {
    mWidgetManager->mMultipleFingers = true;
}

Screen_EditorObjectSelect::~Screen_EditorObjectSelect() {
    _clearObjects();
}

// Emptying the map after the deletes makes a repeated call harmless, which matters because both
// exit() and the destructor come here.
void Screen_EditorObjectSelect::_clearObjects() {
    for (auto& entry : mObjects) {
        delete entry.second;
    }
    mObjects.clear();
}

void Screen_EditorObjectSelect::enter() {
    // The camera has to be set before the listing is answered, since _build lays the rows out from
    // it. A 16:9 screen gives a view of 64 by 36 units.
    mCameraSize = Vector2(64.0f, 64.0f / Vostrel::ScreenCoord::getScreenAspectRatio());
    mCameraPos = Vector2(0.0f, 0.0f);
    _buildUI();
    PropertyList request;
    request.setValueForKey("extension", Property("hs"));
    // The listing is asked for below /Content, while the paths used for loading and as keys of
    // mObjects start at /Tumbel.
    request.setValueForKey("dir", Property("/Content/Tumbel/Objects"));
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_RequestDirectoryListing, request));
}

void Screen_EditorObjectSelect::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(kLayout, mWidgetManager, Vostrel::SharedPtr<Vostrel::Callback>());
}

void Screen_EditorObjectSelect::exit() {
    _clearObjects();
}

// Screen y grows downwards and world y upwards, hence the minus. With the camera at the origin, 64
// by 36 units on 1280 by 720 pixels, pixel (320, 180) is (-32 + 16, 18 - 9) = (-16, 9).
Vector2 Screen_EditorObjectSelect::_screenToWorld(Vector2 const& s) const {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    return Vector2(mCameraPos.x - mCameraSize.x / 2.0f + s.x / screen.x * mCameraSize.x,
                   mCameraPos.y + mCameraSize.y / 2.0f - s.y / screen.y * mCameraSize.y);
}

// The inverse of _screenToWorld; it divides by the camera size, so enter() must have run.
Vector2 Screen_EditorObjectSelect::_worldToScreen(Vector2 const& w) const {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    return Vector2((w.x - (mCameraPos.x - mCameraSize.x / 2.0f)) / mCameraSize.x * screen.x,
                   -(w.y - (mCameraPos.y + mCameraSize.y / 2.0f)) / mCameraSize.y * screen.y);
}

bool Screen_EditorObjectSelect::messageRx(Vostrel::Message const& message) {
    if (message.mID != Vostrel::MID_NotifyDirectoryListing) {
        return false;
    }
    _build(message.mProperties);
    return true;
}

// Returns an object the caller owns, or null when the description opts out of the palette or
// yields nothing that can be laid out and tapped.
InteractiveObject* Screen_EditorObjectSelect::_makeObject(std::string const& path) {
    auto* object = new InteractiveObject(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), -1, true, false);
    object->init(path, PropertyList(), Vostrel::SharedPtr<Vostrel::Callback>());
    if (object->mIgnoreInEditorObjectSelect) {
        delete object;
        return nullptr;
    }
    if (path == kStar) {
        auto* mask = new Vostrel::Sprite("mask", Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), 0);
        mask->loadFromXML("/Tumbel/Sprites/star_seed.sprite", Vostrel::SharedPtr<Vostrel::Callback>());
        mask->setTint(Vostrel::Color(0, 0, 255, 255));
        Vector2 const size = mask->getCurrentSize();
        // Dividing by the sprite's own size makes it 6 units wide and high whatever its picture
        // measures; the negative factor flips it vertically. A size of zero cannot be scaled this
        // way, so the sprite is then not handed to the object and must be deleted here.
        if (size.x > 0.0f && size.y > 0.0f) {
            object->addSprite(mask, Vector2(0.0f, 0.0f), 0.0f, Vector2(6.0f / size.x, -6.0f / size.y), true, 0);
        } else {
            delete mask;
        }
    } else if (path == kTube) {
        Vostrel::SharedPtr<Vostrel::Texture> tile =
            Vostrel::TextureManager::getManager()->getTexture("/Tumbel/Textures/obj_tube_tile.webp");
        auto* picture = new Vostrel::Sprite("editor_img", tile, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), 0.0f,
                                            "IDLE", 0);
        object->addSprite(picture, Vector2(0.0f, 0.0f), 0.0f, Vector2(8.0f, 8.0f), true, 0);
    }
    Vector2 const size = object->mAABB.getSize();
    // Written as !(size > 0) so that NaN is refused too. An object without shapes is turned away
    // with the same log line.
    if (!object->mAABB.isValid() || object->mLocalShapes.empty() || !(size.x > 0.0f) || !(size.y > 0.0f)) {
        Logger::printf("KPY", 4, "invalid AABB!\n");
        delete object;
        return nullptr;
    }
    return object;
}

// Packs the objects into rows in listing order. x is the left edge of the next object, R the top
// of the current row and Y its floor, on which objects stand. In a view of 64 by 36 around the
// origin, x starts at -28 and R at 14; an object of 10 by 6 lowers Y to 14 - 6 - 4 = 4, fills y 4
// to 10, and the next one starts at x = -14.
void Screen_EditorObjectSelect::_build(PropertyList const& listing) {
    float const P = OBJECT_PADDING;
    float const left = mCameraPos.x - mCameraSize.x / 2.0f + P;
    float const right = mCameraPos.x + mCameraSize.x / 2.0f - P;
    float const rowTop = mCameraPos.y + mCameraSize.y / 2.0f - P;
    float x = left;
    float R = rowTop;
    float Y = rowTop;
    for (std::string const& name : Screen_Editor::listingNames(listing)) {
        if (mObjects.count("/Tumbel/Objects/" + name)) {
            continue; // listed twice
        }
        std::string const path = "/Tumbel/Objects/" + name;
        InteractiveObject* object = _makeObject(path);
        if (!object) {
            continue;
        }
        // From here the map owns the object. The check for a name listed twice also keeps this
        // line from overwriting, and so leaking, an earlier one.
        mObjects[path] = object;
        Vector2 const size = object->mAABB.getSize();
        // With the right limit at 28, an object 10 wide at x = 20 would reach 30 and opens a new
        // row below the floor of the last one.
        if (x + size.x > right) {
            Y = Y - P;
            x = left;
            R = Y;
        }
        // A taller object pushes the floor down for itself and those after it; the ones already
        // placed stay where they are. After the 6 high object above, one 12 high moves Y from 4 to
        // -2 and its top is again at 10.
        if (size.y + P > R - Y) {
            Y = R - size.y - P;
        }
        Vector2 const centre = object->mAABB.getCenter();
        Vector2 const target(x + size.x / 2.0f, Y + size.y / 2.0f);
        // An object's position need not be the centre of its box, so it is moved by the
        // difference: with the position at (0, 0), the box centre at (1, 2) and the target at
        // (-23, 7), it goes to (-24, 5).
        object->setPosition(object->getWorldPosition2D() + (target - centre));
        x = x + size.x + P;
        // Where a tap picks it before any scrolling (authors and whole-program tests use it).
        Vector2 const topLeft = _worldToScreen(target + Vector2(-size.x, size.y) * 0.5f);
        Vector2 const bottomRight = _worldToScreen(target + Vector2(size.x, -size.y) * 0.5f);
        Logger::printf("KPY", Logger::kInfoSeverity,
                       "Screen_EditorObjectSelect - [%s] on screen at %ld %ld to %ld %ld\n", path.c_str(),
                       std::lround(topLeft.x), std::lround(topLeft.y), std::lround(bottomRight.x),
                       std::lround(bottomRight.y));
    }
}

void Screen_EditorObjectSelect::touchDown(int finger, Vector2 position) {
    mScrollVelocity = Vector2(0.0f, 0.0f);
    mScrollAtRest = true; // stopped by a finger, not come to rest
    TQScreen::touchDown(finger, position);
}

void Screen_EditorObjectSelect::touchMoved(int finger, Vector2 position, Vector2 previousPosition) {
    TQScreen::touchMoved(finger, position, previousPosition);
}

void Screen_EditorObjectSelect::touchUp(int finger, Vector2 position) {
    TQScreen::touchUp(finger, position);
}

void Screen_EditorObjectSelect::update(float dt, bool) {
    mWidgetManager->update(dt);
    // The speed is in world units per update, not per second.
    mCameraPos.y += mScrollVelocity.y;
    mScrollVelocity = mScrollVelocity * VEL_DAMPING;
    // Where a fling came to rest: with the logged places of the objects, where they are now.
    bool const atRest = std::fabs(mScrollVelocity.y) < 1e-3f;
    // Logs once, on the change from moving to resting. A fling starting at 1 unit per update needs
    // about 135 updates to fall below the limit.
    if (atRest && !mScrollAtRest) {
        Logger::printf("KPY", Logger::kInfoSeverity, "Screen_EditorObjectSelect - the view rests at %.4f %.4f\n",
                       mCameraPos.x, mCameraPos.y);
    }
    mScrollAtRest = atRest;
}

// True means that an object was hit, even if no level editor was there to take it. Where boxes
// overlap, the first path in the map's order wins.
bool Screen_EditorObjectSelect::_pick(Vector2 const& world) {
    for (auto const& entry : mObjects) {
        if (entry.second->mAABB.contains(world)) {
            auto* editor = dynamic_cast<Screen_Editor*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_EDITOR));
            if (!editor) {
                Logger::printf("KPY", 4, "Screen_EditorObjectSelect - no level editor to add [%s] to\n",
                               entry.first.c_str());
                return true;
            }
            // A copy, because the entry and its key are gone if the call below leads to
            // _clearObjects. For the same reason the loop is left straight afterwards and not
            // continued.
            std::string const path = entry.first;
            editor->addObject(path);
            // A pipe pick has the editor take the palette away inside the call (it clears
            // mCloseAfterPick): nothing more is done here then.
            if (mCloseAfterPick && !mLeaving) {
                mLeaving = true;
                Vostrel::ScreenManager::popScreen(false);
                Vostrel::ScreenManager::commitScreenChanges();
            }
            return true;
        }
    }
    return false;
}

void Screen_EditorObjectSelect::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                            Vostrel::Widget*) {
    if (widgetId == kBackButton) {
        backKeyPressed();
        return;
    }
    if (widgetId != kCanvas) {
        return;
    }
    float const height = Vostrel::ScreenCoord::getScreenResolution().y;
    if (record.valInt2 == 2 && height > 0.0f) {
        // Turns pixels into world units per update: 40 pixels on a screen 720 high with a view of
        // 36 units give 2. A positive value raises the camera, so the objects move down the
        // screen.
        mScrollVelocity.y = record.valFloat2 / height * mCameraSize.y;
    } else if (record.valInt2 == 3) {
        _pick(_screenToWorld(Vector2(record.valFloat1, record.valFloat2)));
    }
}

void Screen_EditorObjectSelect::backKeyPressed() {
    // The flag is shared with _pick, so a pick and a back press close together pop one screen and
    // not also the one below.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
}

void Screen_EditorObjectSelect::draw(int layer) {
    if (layer == 0) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        Vostrel::SpriteBatch::setCameraProjectionMatrix(mCameraPos, mCameraSize);
        glTranslatef(0.0f, 0.0f, -0.11f);
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mSpriteBatch.drawQuadColored(mCameraPos, 0.0f, mCameraSize, Vostrel::Color(0, 0, 0, 200));
        // Objects outside the view are skipped, which keeps a long, scrolled list cheap to draw.
        Vostrel::AABB const view(mCameraPos - mCameraSize * 0.5f, mCameraPos + mCameraSize * 0.5f);
        for (int drawLayer = 0; drawLayer <= 2; ++drawLayer) {
            // Backgrounds and fronts go in separate passes, so within a draw layer every visible
            // background is submitted before the first front.
            for (auto const& entry : mObjects) {
                if (entry.second->mAABB.intersects(view)) {
                    entry.second->drawBackground(&mSpriteBatch, drawLayer);
                }
            }
            for (auto const& entry : mObjects) {
                if (entry.second->mAABB.intersects(view)) {
                    entry.second->draw(&mSpriteBatch, drawLayer);
                }
            }
        }
        // The red frames are the same boxes that _pick tests, so they show where a tap counts.
        for (auto const& entry : mObjects) {
            if (entry.second->mAABB.intersects(view)) {
                entry.second->debugDrawAABB(&mSpriteBatch, Vostrel::Color::Red, 0.2f);
            }
        }
        mSpriteBatch.flush();
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    if (layer == 1) {
        setScreenProjection();
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mWidgetManager->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

} // namespace Tumbel
