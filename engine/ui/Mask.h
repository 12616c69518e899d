#pragma once
// Clips what the children of its object show, and where they can be hit, to
// the object's rectangle (the headless renderer clips to the rectangle, not
// to the shape of the graphic's sprite). The graphic on the mask's own object
// is drawn only when showMaskGraphic is on; it still takes hits either way.
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Mask : public UIBehaviour {
public:
    bool showMaskGraphic() const { return m_showMaskGraphic; }
    void SetShowMaskGraphic(bool value) { m_showMaskGraphic = value; }

protected:
    void Awake() override;

private:
    bool m_showMaskGraphic = true;
};

} // namespace engine
