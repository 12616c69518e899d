/*
 * Copies a transform's local position, scale and rotation to and from stored fields of the same
 * names.
 */
#include "engine/assets/TransformFields.h"

namespace engine {

void ReadTransformFields(Transform& t, const TemplateValue& f) {
    // Starting from the current values gives Read something to keep; a setter runs just when Read
    // reports success.
    Vector3 position = t.localPosition(), scale = t.localScale();
    Quaternion rotation = t.localRotation();
    if (f.Read("localPosition", position)) t.SetLocalPosition(position);
    if (f.Read("localScale", scale)) t.SetLocalScale(scale);
    if (f.Read("localRotation", rotation)) t.SetLocalRotation(rotation);
}

void WriteTransformFields(const Transform& t, TemplateWriter& f) {
    f.Set("localPosition", t.localPosition());
    f.Set("localScale", t.localScale());
    f.Set("localRotation", t.localRotation());
}

} // namespace engine
