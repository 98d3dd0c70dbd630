/*
 * Builds a left and a right label from screen fractions and hands both to the caller's widget
 * manager. Sizes are worked out from the screen resolution at the moment of the call, so a later
 * change of resolution needs the pair built again.
 */
#include "game/screens/SideCurtains.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"

namespace Tumbel {

using Vostrel::Vector2;

namespace {

Vostrel::Widget_Label* makeCurtain(int id, char const* texture, Vector2 fraction, Vector2 sizeFraction,
                                   bool keepAspect) {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vostrel::SharedPtr<Vostrel::Texture> image = Vostrel::TextureManager::getManager()->getTexture(texture);
    Vector2 size = sizeFraction * screen;
    // Width follows the texture's shape: a 512 by 1024 image on a screen 800 high gives 0.5 * 800
    // * 1.05 = 420. The casts avoid integer division. With no image or a zero height, the width
    // stays at the given fraction of the screen.
    if (keepAspect && image && image->getHeight() > 0) {
        size.x = float(image->getWidth()) / float(image->getHeight()) * screen.y * 1.05f;
    }
    return new Vostrel::Widget_Label(id, fraction * screen, size, image);
}

} // namespace

void SideCurtains::add(Vostrel::WidgetManager& manager, int touchPriority, int layer, bool full) {
    Vostrel::Widget_Label* left;
    Vostrel::Widget_Label* right;
    if (full) {
        left = makeCurtain(kLeftId, "/Tumbel/Textures/side_left_full.png", Vector2(0.15f, 0.01f),
                           Vector2(0.2f, 2.0f), true);
        right = makeCurtain(kRightId, "/Tumbel/Textures/side_right_full.png", Vector2(0.85f, 0.01f),
                            Vector2(0.2f, 2.0f), true);
    } else {
        left = makeCurtain(kLeftId, "/Tumbel/Textures/side_left.png", Vector2(0.075f, 0.01f),
                           Vector2(0.18f, 2.0f), false);
        right = makeCurtain(kRightId, "/Tumbel/Textures/side_right.png", Vector2(0.92f, 0.01f),
                            Vector2(0.18f, 2.0f), false);
    }
    manager.addWidget(left, touchPriority);
    manager.addWidget(right, touchPriority);
    // A negative layer leaves both labels on the layer they were created with.
    if (layer >= 0) {
        left->setLayer(layer);
        right->setLayer(layer);
    }
    Vostrel::WidgetHelper::setCurtainPositions(0.5f, left, right);
}

} // namespace Tumbel
