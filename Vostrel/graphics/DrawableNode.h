// A scene node that draws itself into a sprite batch on its layer.
#pragma once

#include "Vostrel/graphics/Node.h"

#include <string>

namespace Vostrel {

class SpriteBatch;

class DrawableNode : public Node {
public:
    DrawableNode();
    DrawableNode(std::string const& name, int groupID);
    DrawableNode(DrawableNode const& other) = default;
    DrawableNode& operator=(DrawableNode const& other) = default;
    ~DrawableNode() override;

    virtual void setLayer(int layer) { mLayer = layer; }
    virtual void setVisible(bool visible) { mVisible = visible; }
    virtual void draw(SpriteBatch* batch) = 0;

    int getLayer() const { return mLayer; }
    bool isVisible() const { return mVisible; }

protected:
    // The sprite-batch layer the node draws on.
    int mLayer = 0;
    bool mVisible = true;
};

} // namespace Vostrel
