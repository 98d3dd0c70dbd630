// A row of decimal digits that rolls, one position after the other, from zeros to a target
// score: each digit slides through the box, and the last step of each position brakes,
// overshoots and settles. A tap is reported as an event.
#pragma once

#include "Vostrel/widgets/TextBoxState.h"
#include "Vostrel/widgets/Widget.h"

#include <vector>

namespace Vostrel {

class Widget_ScoreCounter : public Widget, public TextBoxState {
public:
    // 0: least significant position first; 1: most significant first.
    enum MovementDirection { LeastFirst = 0, MostFirst = 1 };
    static float const DEFAULT_SPEED;

    // Score 0, speed 30, settle 0.5, scale 1, paddings 0, direction 0.
    Widget_ScoreCounter(int id, Vector2 pos, Vector2 size);
    // A negative score reads as 0.
    Widget_ScoreCounter(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background, std::string const& font,
                        MovementDirection direction, int score, float textScale, float left, float right, float top,
                        float bottom, float speed);
    Widget_ScoreCounter(Widget_ScoreCounter const& other) = default;
    Widget_ScoreCounter& operator=(Widget_ScoreCounter const& other) = default;
    ~Widget_ScoreCounter() override;

    void init();
    void setBGTexture(SharedPtr<Texture> texture) { mBGTexture = texture; }
    void setPadding(float left, float right, float top, float bottom);
    int _getDigitAtIndex(int index) const;
    void advanceToNextString();

    void setLocalPosition2D(Vector2 const& position) override;
    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    void setBaseSize(Vector2 size) override;
    void reset() override { mFingerID = -1; }
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo*) override { return takeFinger(id); }
    bool releaseFingerMoved(int id, FingerInfo*) override { return letGoUnlessHeld(id); }
    bool releaseFingerStayed(int id, FingerInfo*) override { return letGoUnlessHeld(id); }
    void releaseFingerUp(int id, FingerInfo*) override { fingerUp(id); }
    bool releaseFingerLeft(int id, FingerInfo*) override { return fingerLeft(id); }
    void notifyFingerLost(int id, FingerInfo*) override { fingerLost(id); }

    SharedPtr<Texture> mBGTexture;
    std::vector<TextLineInfo> mDigitTexts;
    std::vector<int> mDigits;
    int mRollingIndex;
    int mScore;
    int mLastIndex;
    int mDirection;
    int mRollDirection;
    int mRollState;
    float mStateTime;
    float mDeceleration;
    float mSettleTime;
};

} // namespace Vostrel
