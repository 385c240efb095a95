// What a layer asks of the object that draws it. A view is the delegate of its own layer;
// other layers may name one (held weakly by the layer).
#pragma once

namespace pf {

class CALayer;

class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    // Called when the layer displays after setNeedsDisplay (the GIF player draws the frame due).
    virtual void display(CALayer& layer) = 0;
};

}  // namespace pf
