#ifndef TUMBEL_SCREENS_SCREEN_GAMETRANSITION_H
#define TUMBEL_SCREENS_SCREEN_GAMETRANSITION_H

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Tumbel {

// A holding screen shown alone while the game leaves its own content: it clears the
// notifications and shows its layout for three updates; asked with "UnloadCharacters" 1,
// it releases the menu character, the sound data and the level-object atlases in the
// third update and reports MID_ContentUnloaded. Whoever pushes the next screen ends it.
class Screen_GameTransition : public TQScreen, public Vostrel::MessageReceiver {
public:
    Screen_GameTransition();
    ~Screen_GameTransition() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void backKeyPressed() override {}
    void _buildUI() override;
    bool messageRx(Vostrel::Message const&) override { return false; }

    void _finishedLoadingWidgets(void*) {}

    // Read access for tests.
    int getFrameCount() const { return mFrameCount; }
    bool willUnload() const { return mUnloadCharacters; }

private:
    bool mUnloading;
    bool mUnloadCharacters;
    int mFrameCount;
};

} // namespace Tumbel

#endif
