#ifndef TUMBEL_SCREENS_TOOLS_SCREEN_ANIMATIONTEST_H
#define TUMBEL_SCREENS_TOOLS_SCREEN_ANIMATIONTEST_H

#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <utility>

namespace Vostrel {
class Camera;
class CameraController;
class SkeletonActor;
class Widget_Label;
class Widget_Toggle;
} // namespace Vostrel

namespace Tumbel {

// The developer's skeleton animation viewer: one actor of a fixed list, stepped through
// its animations (0 next, 1 previous, 6 replay, 7 pause or resume), played once or looped
// (toggle 3) and cross-faded or not (toggle 4); 8 and 9 reload the previous or next actor.
// Opened from hidden buttons of the menus with {"CameraSize", "CameraPos"}; back returns
// to the main menu.
class Screen_AnimationTest : public TQScreen {
public:
    static constexpr unsigned int NUMBER_SKELETON_ACTORS = 1;
    // (skeleton file, actor-description file)
    static std::pair<char const*, char const*> const SKELETON_ACTORS[NUMBER_SKELETON_ACTORS];
    static char const* const kLayoutPath;
    // The music the viewer asks for.
    static constexpr int kMusicGroup = 4;

    Screen_AnimationTest();
    ~Screen_AnimationTest() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once: to the main menu.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    void _finishedLoadingWidgets(void* data);
    // 0 next, 1 previous, 6 the current one again.
    void _playAnimation(int button);
    void _reloadCurrentActor();
    // Registered for the actor's animation events, which the viewer ignores.
    void _eventCallback(void* data);
    Vostrel::Vector2 _worldToScreen(Vostrel::Vector2 p) const;
    Vostrel::Vector2 _screenToWorld(Vostrel::Vector2 s) const;

    Vostrel::Camera* getCamera() const { return mCamera; }
    Vostrel::SkeletonActor* getActor() const { return mActor; }
    unsigned int getActorIndex() const { return mActorIndex; }

private:
    // A new actor for the current index, loaded under "Actor<index>".
    void _makeActor();
    // Where the first placement stands and how large the actor is drawn there.
    Vostrel::Vector2 _anchoredPosition() const;
    Vostrel::Vector2 _cameraScale() const;
    // After a placement: no animation chosen yet, no props, events heard.
    void _prepareActor();

    Vostrel::Camera* mCamera;
    Vostrel::CameraController* mCameraController;
    Vostrel::Widget_Label* mNameLabel;
    Vostrel::Widget_Toggle* mLoopToggle;
    Vostrel::Widget_Toggle* mCrossFadeToggle;
    Vostrel::SkeletonActor* mActor;
    unsigned int mActorIndex;
};

} // namespace Tumbel

#endif
