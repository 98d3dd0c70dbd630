#ifndef TUMBEL_SCREENS_TQSCREEN_H
#define TUMBEL_SCREENS_TQSCREEN_H

#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/widgets/WidgetManager.h"

namespace Tumbel {

// Base of every game screen: one widget manager (owned, never null while the screen lives)
// with the screen as its event handler, a sprite batch, touches passed to the widgets, the
// standard push-button sounds and the widget rebuild after the graphics context came back.
class TQScreen : public Vostrel::GameScreen, public Vostrel::WidgetManagerEventHandler {
public:
    // Sound groups played when a push button takes a finger and when it lets one go.
    static int const kButtonDownSoundGroup = 140;
    static int const kButtonUpSoundGroup = 141;

    explicit TQScreen(unsigned int name);
    ~TQScreen() override;

    // Destroys every widget and calls _buildUI again, with IsReloading true meanwhile.
    void recreateGraphicsContext() override;
    // Drops every finger so no button stays held under the screen pushed on top.
    void beingStacked() override;
    void touchDown(int finger, Vostrel::Vector2 position) override;
    void touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 previousPosition) override;
    void touchUp(int finger, Vostrel::Vector2 position) override;
    // The push-button sounds; derived screens that override it call this one.
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;

    // True only while recreateGraphicsContext rebuilds the widgets.
    virtual bool IsReloading() { return mIsReloading; }
    // Creates the screen's widgets; empty here.
    virtual void _buildUI() {}

    // Premultiplied blending, the orthographic pixel projection (0..width, height..0, near
    // 0.1, far 1) and the model view moved to depth 0.11, where widget passes draw.
    static void _setPixelProjection();
    // The widget pass of the screens that draw only their widgets: nothing in screen layer
    // 0; in any other layer the whole widget manager under the pixel projection, then
    // _drawInWidgetBatch into the same batch.
    void _drawWidgetPass(int layer);
    // The pass of the screens whose widget layer 1 holds layout guides: nothing in screen
    // layer 0; otherwise widget layer 0, then layer 2 premultiplied, then layers 3 and up
    // with straight alpha, each in its own batch. Widget layer 1 is never drawn.
    void _drawWidgetPassWithoutLayerOne(int layer);
    // The in-and-out animation of the modal screens that pop themselves: nothing while the
    // timer is not above 0; otherwise it runs down by dt and stops at 0, a step landing on
    // 0 included (a closed modal must never stay on the stack taking every touch). At the
    // end of a closing the screen's pop is queued and true answered.
    static bool _runModalTimer(float& timer, float dt, bool closing);

protected:
    // What a screen draws over its widgets in their batch; nothing here.
    virtual void _drawInWidgetBatch() {}

    Vostrel::SpriteBatch mSpriteBatch;
    bool mIsReloading;
};

} // namespace Tumbel

#endif
