#pragma once
// BgAdapter: enlarges a background once, when it starts, so that it covers
// its parent's rectangle: by a uniform scale (Normal, OnlyWeight) or by a new
// size (Half). A background is only ever enlarged, never shrunk.
#include "engine/core/Behaviour.h"

namespace vela {

class BgAdapter : public engine::Behaviour {
public:
    enum class Type {
        Normal = 0,     // cover the parent's width and the height from the background up to the parent's top
        Half = 1,       // cover the parent's width or the upper half above the background's position
        OnlyWeight = 2, // cover the parent's width only
    };

    // Saved field "adType".
    Type adType = Type::Normal;

    // The adaptation itself; Start runs it once. Does nothing without a
    // rectangle parent or with a background of no width (or, for Normal and
    // Half, of no height).
    void Adapt();

protected:
    void Start() override { Adapt(); }
};

} // namespace vela
