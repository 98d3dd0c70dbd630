// The editor's object palette: every object description of the content's object folder
// built as a plain object and laid out in rows on a scrolling world view; a tap hands the
// description to the level editor underneath, which adds a new object of it.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>

namespace Tumbel {

class InteractiveObject;

class Screen_EditorObjectSelect : public TQScreen, public Vostrel::MessageReceiver {
public:
    static const float VEL_DAMPING;
    static const float OBJECT_PADDING;

    enum WidgetId : int { kCanvas = 0, kBackButton = 1 };

    Screen_EditorObjectSelect();
    ~Screen_EditorObjectSelect() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    void touchDown(int finger, Vostrel::Vector2 position) override;
    void touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 previousPosition) override;
    void touchUp(int finger, Vostrel::Vector2 position) override;
    void backKeyPressed() override;
    void _buildUI() override;
    bool messageRx(Vostrel::Message const& message) override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) override;

    Vostrel::Vector2 _screenToWorld(Vostrel::Vector2 const& screen) const;
    Vostrel::Vector2 _worldToScreen(Vostrel::Vector2 const& world) const;
    // Hands the first object (in path order) whose box holds the world point to the level
    // editor; false when none does.
    bool _pick(Vostrel::Vector2 const& world);

    std::map<std::string, InteractiveObject*> mObjects;
    Vostrel::Vector2 mScrollVelocity;
    Vostrel::Vector2 mCameraPos;
    Vostrel::Vector2 mCameraSize;
    bool mCloseAfterPick;

private:
    // A fling has slowed to rest and its resting view was logged.
    bool mScrollAtRest = true;

    void _build(Vostrel::PropertyList const& listing);
    InteractiveObject* _makeObject(std::string const& path);
    void _clearObjects();
};

} // namespace Tumbel
