// The long legal texts over the credits page: a column of text blocks from the layout
// (widgets 2 up to the last block, top to bottom, placed by their centres) that the
// remote's wheel moves up and down between the top and a lowest position; back returns to
// a new credits page. The terms of service and the privacy policy are this screen with
// their own row of kTexts.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Tumbel {

class Screen_LegalText : public TQScreen, public Vostrel::MessageReceiver {
public:
    // What tells the twins apart.
    struct Text {
        unsigned int screenId;
        char const* layout;
        int lastBlock;
        // The wheel stops when block 2 stands (K - 0.5) of its height above the top.
        float scrollLimit;
    };
    static Text const kTermsOfService;
    static Text const kPrivacy;

    static constexpr int kBackButton = 1;
    static constexpr int kFirstBlock = 2;
    // What a wheel-up moves the text down, in pixels; a wheel-down moves it a tenth of
    // block 2's height up.
    static constexpr float kWheelUpPixels = 72.0f;
    static constexpr float kWheelDownPart = 0.1f;

    explicit Screen_LegalText(Text const& text);
    ~Screen_LegalText() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    // Widget layers 0, 2 and 3 and up; layer 1 is never drawn.
    void draw(int layer) override;
    // Moves the text down (towards the top position).
    void scrollWheelUp() override;
    // Moves the text up (towards the lowest position).
    void scrollWheelDown() override;
    // Once: back to a new credits page.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // Consumes nothing.
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);

    float getTopY() const { return mTopY; }
    bool canScroll() const { return mCanScroll; }
    Text const& getText() const { return mText; }

private:
    // Block 2 to y, then every other block under the one before it.
    void _placeColumn(float y);

    Text const& mText;
    float mTopY;
    // False when the layout did not load or lacks a block: the wheel does nothing.
    bool mCanScroll;
};

} // namespace Tumbel
