// The object shape editor of the editor tools: edits a list of points with the pointer.
// Shape mode ("Object"): the collision shapes of one object description, one shape at a
// time, written back as the description file into the user folder and copied into the
// content overlay. Path mode ("PathMode" 1): the path of an object placed in the level
// editor, handed back to the level editor when the screen is left.
// Screen_EditorObjectEditor.cpp: life cycle, buttons, saving, leaving, drawing;
// Screen_EditorObjectEditorInput.cpp: snapping, gestures and the wheel.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tumbel {

class InteractiveObject;

class Screen_EditorObjectEditor : public TQScreen, public Vostrel::MessageReceiver {
public:
    enum WidgetId : int {
        kCanvas = 0,
        kBackButton = 1,
        kAddShapeButton = 2,
        kDeleteShapeButton = 3,
        kNextShapeButton = 4,
        kAddPointButton = 5,
        kDeletePointsButton = 6,
        kSelectAllButton = 7,
        kSnapButton = 8,
        kRotationLockButton = 9,
        kCurveButton = 10,
        kSaveButton = 11,
    };

    Screen_EditorObjectEditor();
    ~Screen_EditorObjectEditor() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Without a point selected zooms the view; with one turns the selection by 5 degrees
    // (scales it by 1.1 with the rotation lock).
    void scrollWheelUp() override;
    void scrollWheelDown() override;
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const&) override { return false; }

    void _finishedLoadingWidgets(void* parameters);
    void _gotObjectFile(void* parameters);

    // "/Tumbel/Objects/<name>" with a plain file name.
    static bool isPlainDescriptionPath(std::string const& path);

    // The list being edited: the current shape of the object (shape mode) or the path points;
    // null when there is none. Never kept across a change of the shapes.
    std::vector<Vostrel::Vector2>* mPoints();

    Vostrel::Vector2 _screenToWorld(Vostrel::Vector2 const& screen) const;
    Vostrel::Vector2 _worldToScreen(Vostrel::Vector2 const& world) const;
    Vostrel::Vector2 _snapPosition(Vostrel::Vector2 const& p) const;
    void _selectionUpdated();
    void _addShape();
    void _deleteShape();
    void _nextShape();
    void _addPoint();
    void _deletePoints();
    void _selectAll();
    void _toggleSnap();
    void _toggleRotationLock();
    // Writes the description to file and asks for its copy into the content overlay; false
    // (logged, nothing copied) when it could not be written.
    bool _save(std::string const& file);
    void _saveButton();
    void _handleCanvas(Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget);
    // Two-finger gesture step from the previous and current finger spans (pixels).
    void _twoFingers(Vostrel::Vector2 const& vPrev, Vostrel::Vector2 const& vCur);
    void _beginGesture(int gesture);
    void _endGesture();

    std::string mDescriptionPath;
    InteractiveObject* mObject;
    int mCurrentShape;
    std::string mObjectName;
    std::vector<Vostrel::Vector2> mPathPoints;
    std::set<int> mSelectedPoints;
    Vostrel::Vector2 mCameraPos;
    Vostrel::Vector2 mCameraSize;
    bool mCameraGiven;
    bool mSnap;
    bool mRotationLock;
    int mGesture;
    std::vector<Vostrel::Vector2> mGestureStartPoints;
    Vostrel::Vector2 mGestureCentre;
    Vostrel::Vector2 mDragOffset;
    float mGestureAngle;
    float mGestureScale;
    Vostrel::Color mBackdropColor;
    bool mPathMode;
    bool mDrawObject;
    bool mRecalculateCenter;
    bool mDrawObjectGhostsAtPoints;
    bool mPositionOnlyPath;
    float mSavedAngle;
    bool mPathIsCurve;
    Vostrel::Vector2 mSnapGrid;
    std::vector<std::vector<std::pair<std::string, std::string>>> mSpriteAttributes;

private:
    void _loadDescription(std::string const& path);
    Vostrel::Vector2 _toWorld(Vostrel::Vector2 const& local) const;
    Vostrel::Vector2 _toLocal(Vostrel::Vector2 const& world) const;
    void _pointsChanged();
    void _enable(int id, bool enabled);
    void _show(int id, bool visible);
    void _setTexture(int id, char const* texture);
    // One wheel step: up 1, down -1.
    void _wheel(float direction);
    void _turnSelection(float angle);
    void _scaleSelection(float scale);
    void _drawOutline(std::vector<Vostrel::Vector2> const& points, Vostrel::Color const& color, float width,
                      bool closed, Vostrel::Vector2 const& offset);
    void _drawCurve(std::vector<Vostrel::Vector2> const& points, Vostrel::Color const& color, float width);
};

} // namespace Tumbel
