#ifndef TUMBEL_SCREENS_MENUS_SCREEN_GRAPHICSCONTEXTRESTORE_H
#define TUMBEL_SCREENS_MENUS_SCREEN_GRAPHICSCONTEXTRESTORE_H

#include "game/screens/TQScreen.h"

namespace Tumbel {

// Brings the textures back after the graphics context was lost: one invalidated texture
// per frame under a loading bar (or only a "LOADING" caption), then the atlas images are
// attached again and the screen removes itself. It lives in the screen manager's restore
// slot, not on the stack; the screen manager deletes it in the last update, so whoever
// drives it looks it up again every frame.
class Screen_GraphicsContextRestore : public TQScreen {
public:
    Screen_GraphicsContextRestore();
    ~Screen_GraphicsContextRestore() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int pass) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void _buildUI() override;

    // Read access for tests.
    bool isCaptionOnly() const { return mCaptionOnly; }
    unsigned int getTexturesToLoad() const { return mTexturesToLoad; }
    unsigned int getTexturesLoaded() const { return mTexturesLoaded; }

private:
    bool mCaptionOnly;
    unsigned int mTexturesToLoad;
    unsigned int mTexturesLoaded;
};

} // namespace Tumbel

#endif
