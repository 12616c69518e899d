#pragma once
// Saved fields shared by several UI component types in object templates:
// a graphic's "color" and "raycastTarget"; a control's "interactable",
// "transition", "colors" (a record of the ColorBlock's fields) and
// "targetGraphic". Fields that are absent keep the component's values.
#include "engine/assets/TemplateValue.h"
#include "engine/assets/TemplateWriter.h"

namespace engine {

class Graphic;
class Selectable;

void ReadGraphicFields(Graphic& g, const TemplateValue& f);
void WriteGraphicFields(const Graphic& g, TemplateWriter& f);
void ReadSelectableFields(Selectable& s, const TemplateValue& f);
void WriteSelectableFields(const Selectable& s, TemplateWriter& f);

// Reads field `name` as V and hands it to `set` when present.
template <class V, class C, class S>
void ReadField(const TemplateValue& f, const char* name, C& c, S set) {
    V v{};
    if (f.Read(name, v)) (c.*set)(v);
}
// An enumeration stored as its number.
template <class E, class C, class S>
void ReadEnumField(const TemplateValue& f, const char* name, C& c, S set) {
    int v = 0;
    if (f.Read(name, v)) (c.*set)(static_cast<E>(v));
}
// A component or asset reference; null clears it.
template <class R, class C, class S>
void ReadComponentField(const TemplateValue& f, const char* name, C& c, S set) {
    TemplateValue v = f[name];
    if (v.IsPresent()) (c.*set)(v.template AsComponent<R>());
}
template <class R, class C, class S>
void ReadAssetField(const TemplateValue& f, const char* name, C& c, S set) {
    TemplateValue v = f[name];
    if (v.IsPresent()) (c.*set)(v.template AsAsset<R>());
}

} // namespace engine
