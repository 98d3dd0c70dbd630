// The level editor: a level loaded into a world of its own that is never stepped, looked at
// through a free camera and changed: objects are picked, moved, turned, added, pasted,
// linked, grouped, hidden and deleted, tracks are laid between two objects, and the result
// is written back as a level file with a group file beside it, or played at once in the
// gameplay screen.
//
// The sources, by concern: Screen_Editor.cpp (life cycle, view, gestures, shelves, drawing,
// messages, back), Screen_EditorRecords.cpp (the records kept per object, selection, links,
// groups, deletion, the selection overlay), Screen_EditorSaving.cpp (the level file and
// group file writers, save, play-test, reload), Screen_EditorCreation.cpp (new objects,
// paste, tracks, paths handed to the shape editor).
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Tumbel {

class InteractiveObject;
class World;

class Screen_Editor : public TQScreen, public Vostrel::MessageReceiver {
public:
    // One connection of a drain spout: the spout its water may come out of, and its share.
    struct SpoutConnection {
        std::string name;
        float probability = 1.0f;
    };

    // What the level file needs of one placed object that the object does not keep in an
    // editable form. Records are in drawing order (and the level file's order).
    struct ObjectData {
        std::string file;                      // description file
        InteractiveObject* object = nullptr;   // owned by the world
        Vostrel::PropertyList properties;      // written to the level file (filtered by defaults)
        Vostrel::PropertyList defaults;        // the description's default properties
        bool visible = true;                   // false: neither drawn nor selectable
        std::vector<SpoutConnection> spoutConnections;
        std::set<std::string> connectedObjects; // names a switch drives
        bool pathIsCurve = false;               // pathPoints are curve control points ("PathPoints")
        bool pathEditorDefault = false;         // opens in path mode in the shape editor
        std::vector<Vostrel::Vector2> pathPoints; // object-local
    };

    struct SelectedObjData {
        Vostrel::Vector2 offset;        // world position minus the touch point of the drag
        Vostrel::Vector2 startPosition; // world position when the gesture started
        float startAngle = 0.0f;        // world angle when the gesture started
    };

    static const int NUM_SHELVES = 4;
    static constexpr float SHELF_ANIMATE_DURATION = 0.15f;

    // Widget ids of the layout.
    enum WidgetId : int {
        kCanvas = 0,
        kBackButton = 1,
        kPlayTestButton = 2,
        kNextShelfButton = 3,
        kPreviousShelfButton = 4,
        kPaletteButton = 10,
        kDeleteButton = 11,
        kToFrontButton = 12,
        kToBackButton = 13,
        kSaveButton = 14,
        kReloadButton = 15,
        kLinkButton = 20,
        kPasteButton = 21,
        kSnapButton = 22,
        kHideButton = 23,
        kGroupButton = 24,
        kSelectAllButton = 30,
        kTrackButton = 31,
        kEditPathButton = 32,
        kRandomSeedButton = 33,
        kFirstShelvedWidget = 10,
        kLastShelvedWidget = 34,
        kSelectionLabel = 1000,
    };

    // Sequence modes.
    enum SequenceMode : int { SEQUENCE_NONE = 0, SEQUENCE_TRACK = 2, SEQUENCE_PASTE = 3 };

    // A track lays at most this many pieces; a longer one is refused.
    static constexpr int kMaxTrackPieces = 256;
    // Degrees per radian, as the angle snap and the level file's angles use it.
    static constexpr float kDegreesPerRadian = 57.2957763671875f;
    // Degrees one wheel step turns the selection by.
    static constexpr float kWheelTurnDegrees = 5.0f;
    // The view-width change of one wheel step (as MID_SetEditorZoom's "zoom").
    static constexpr float kWheelZoom = 0.1f;

    Screen_Editor();
    ~Screen_Editor() override;

    // ---- life cycle (Screen_Editor.cpp)
    void enter() override;
    void exit() override {}
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void touchDown(int finger, Vostrel::Vector2 position) override;
    void touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 previousPosition) override;
    void touchUp(int finger, Vostrel::Vector2 position) override;
    // Nothing selected: zooms the view in (up) or out (down); with a selection: turns it
    // by kWheelTurnDegrees, counter-clockwise (up) or clockwise (down).
    void scrollWheelUp() override;
    void scrollWheelDown() override;
    // Once: leaves for the level browser; stays (logged) while it cannot be made.
    void backKeyPressed() override;
    void accelerometerChanged(float x, float y, float z) override;
    void _buildUI() override;
    bool messageRx(Vostrel::Message const& message) override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) override;

    void _finishedLoadingWidgets(void* parameters);
    void _loadLevelPart2(void* parameters);

    // Screen pixels to world units and back through a view (centre and size) on a screen of
    // the given resolution; the members use the editor's own view.
    static Vostrel::Vector2 _screenToWorld(Vostrel::Vector2 const& screen, Vostrel::Vector2 const& cameraPos,
                                           Vostrel::Vector2 const& cameraSize, Vostrel::Vector2 const& resolution);
    static Vostrel::Vector2 _worldToScreen(Vostrel::Vector2 const& world, Vostrel::Vector2 const& cameraPos,
                                           Vostrel::Vector2 const& cameraSize, Vostrel::Vector2 const& resolution);
    Vostrel::Vector2 _screenToWorld(Vostrel::Vector2 const& screen) const;
    Vostrel::Vector2 _worldToScreen(Vostrel::Vector2 const& world) const;
    // The angle snapped to 5 degrees, halves away from zero.
    static float _snapAngle(float angle);
    // With snapping on, each coordinate to the nearest multiple of half a material cell.
    Vostrel::Vector2 _snapPosition(Vostrel::Vector2 const& position) const;
    // Pulls the view back towards the level when a quarter of it lies outside.
    void _clipCameraToWorld();

    // A level path the editor accepts from its properties: a content path ("/Tumbel/..."),
    // or a path relative to the working folder, with no ".." component and no NUL byte.
    static bool isPlainLevelPath(std::string const& path);
    // A folder name of the level browser's chain: one plain path component.
    static bool isPlainFolderName(std::string const& name);
    // The names of a folder listing's entries (the text after the last "/" of each), in
    // order, read only as far as its keys go; an entry that is no plain name is skipped,
    // logged.
    static std::vector<std::string> listingNames(Vostrel::PropertyList const& listing);

    // ---- records, selection, links, groups (Screen_EditorRecords.cpp)
    InteractiveObject* getObjectByName(std::string const& name) const;
    void selectObject(InteractiveObject* object, bool withGroup);
    // The pick at a world point: the topmost visible object there joins the selection (with
    // its group); nothing there empties it. after walks on below a given object.
    void selectObject(Vostrel::Vector2 const& point, InteractiveObject* after);
    void removeObject(InteractiveObject* object);

    // ---- saving (Screen_EditorSaving.cpp)
    // Writes the level file to path and, when groups exist, the group file beside it.
    // False (logged, the old files kept) when the level file could not be written.
    bool saveLevel(std::string const& path, bool& groupFileWritten);
    // Writes the group file; false when there are no groups (nothing written) or it failed.
    bool saveEditorMetafile(std::string const& path);
    void _loadedEditorData(void* parameters);

    // ---- creation (Screen_EditorCreation.cpp)
    // A new object of the description at the view's centre (the palette, paste and tracks).
    void addObject(std::string const& descriptionPath);
    void _gotDefaultPropertiesNewObject(void* parameters);
    void overridePointListForObject(InteractiveObject* object, std::vector<Vostrel::Vector2> const& points);
    // The view of the shape editor in path mode, which edits over this level.
    void followView(Vostrel::Vector2 const& cameraPos, Vostrel::Vector2 const& cameraSize);
    Vostrel::Vector2 const& getCameraPos() const { return mCameraPos; }
    Vostrel::Vector2 const& getCameraSize() const { return mCameraSize; }

protected:
    // ---- view and gestures (Screen_Editor.cpp)
    void _loadLevel(std::string const& imagePath, std::string const& metaFilePath);
    void _handleCanvas(Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget);
    void _changeShelf(int step);
    void _updateShelves(float dt);
    void _toggleSnap();
    void _setRandomSeed();
    // Turns the selection from its start values by r (radians), as the two-finger turn does.
    void _applyRotation(float r);
    void _turnSelectionByWheel(float degrees);
    void _zoomView(float zoom);
    void _drawLevel();
    Vostrel::Widget* _widget(int id) const;
    void _enableWidget(int id, bool enabled);

    // ---- records (Screen_EditorRecords.cpp)
    void _buildRecords();
    void _linkWindPairsFromRecords();
    void _logObjectsNotMade();
    void _gotDefaultProperties(void* parameters);
    ObjectData* _getObjectDataPtr(InteractiveObject* object);
    ObjectData _getObjectDataCopy(InteractiveObject* object) const;
    InteractiveObject* _getObject(std::string const& name) const;
    void _refreshSelectionButtons();
    void _refreshSelectionLabel();
    void _pickButtons(bool hit);
    void _selectAll();
    void _updateSelectionOriginalValues();
    void _toggleGhost();
    void _deleteSelection();
    void _moveSelectedToEnd(bool toFront);
    bool _isLinkablePair() const;
    void _toggleLink();
    void _toggleGroup();
    Vostrel::Color _getObjectHilightColor(InteractiveObject* object) const;
    void _drawSelectionOverlay();
    void _drawLine(Vostrel::Vector2 const& from, Vostrel::Vector2 const& to, Vostrel::Color const& color);
    void _drawPath(std::vector<Vostrel::Vector2> const& points, InteractiveObject* object);

    // ---- saving (Screen_EditorSaving.cpp)
    void _playTest();
    void _save();
    void _reload();
    bool _canWrite() const;

    // ---- creation (Screen_EditorCreation.cpp)
    std::string _getOpenObjectName(std::string const& base) const;
    void _paste();
    void _startPaste();
    void _startTrack();
    void _pressTrack(ObjectData record);
    void _endSequence();
    void _editObject(InteractiveObject* object);
    // What the shape editor gets in path mode: the object, the view and the path points.
    Vostrel::PropertyList _pathModeProperties(InteractiveObject* object,
                                              std::vector<Vostrel::Vector2> const& points) const;

    World* mWorld;
    Vostrel::Vector2 mCameraPos;
    Vostrel::Vector2 mCameraSize;
    Vostrel::SharedPtr<Vostrel::Texture> mBackgroundTexture;
    Vostrel::SharedPtr<Vostrel::Texture> mTargetTexture;
    Vostrel::SharedPtr<Vostrel::Texture> mLineTexture;
    std::string mLevelPath;
    std::string mMetaFilePath;
    int mSequenceMode;
    std::vector<Vostrel::Vector2> mSequencePositions;
    std::vector<float> mPasteAngles;
    std::vector<std::string> mPasteFiles;
    std::vector<InteractiveObject*> mPasteSources;
    float mTrackAngle;
    int mSequenceIndex;
    std::string mTrackKind;
    bool mSequenceDone;
    bool mOnTop;
    std::vector<ObjectData> mObjectData;
    std::map<InteractiveObject*, SelectedObjData> mSelection;
    float mRotation;
    bool mRotating;
    Vostrel::Vector2 mGrabOffset;
    bool mLevelLoaded;
    // The level image gave no level: nothing is written from this editor.
    bool mLevelLoadFailed;
    int mNextObjectNumber;
    std::vector<std::string> mFolders;
    float mShelfTimer;
    int mShelfIndex;
    float mShelfStep;
    float mShelfDirection;
    bool mSnap;
    std::vector<std::set<InteractiveObject*>> mGroups;
    std::vector<Vostrel::Color> mGroupColors;
    bool mHideWhenCovered;
};

} // namespace Tumbel
