#pragma once
// Saved fields shared by several UI component types in object templates,
// declared once and included in the tables of the types that have them:
// a graphic's "color" and "raycastTarget"; a control's "interactable",
// "transition", "colors" (a record of the ColorBlock's fields) and
// "targetGraphic"; a layout's "padding" record {left, right, top, bottom}.
#include "engine/assets/FieldTable.h"

namespace engine {

class Graphic;
class Selectable;
struct RectOffset;

const FieldTable<Graphic>& GraphicFields();
const FieldTable<Selectable>& SelectableFields();
const FieldTable<RectOffset>& RectOffsetFields();

} // namespace engine
