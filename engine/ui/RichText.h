#pragma once
// The rich text component: markup tags (<b>, <color=...>, ...) are read as
// formatting and take no room. Font size 36, wraps at its width.
#include "engine/ui/TextGraphic.h"

namespace engine {

class RichText : public TextGraphic {
public:
    RichText() : TextGraphic(36, true, true) {}
};

} // namespace engine
