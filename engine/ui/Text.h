#pragma once
// The plain text component: font size 14, wraps at its width, markup shown
// as written unless rich text is switched on.
#include "engine/ui/TextGraphic.h"

namespace engine {

class Text : public TextGraphic {
public:
    Text() : TextGraphic(14, true, false) {}
};

} // namespace engine
