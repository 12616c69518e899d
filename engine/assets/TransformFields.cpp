/*
 * Binds three local transform properties to their saved names in a single table, so reading and
 * writing use the same names and accessors.
 */
#include "engine/assets/TransformFields.h"

namespace engine {

const FieldTable<Transform>& TransformFieldTable() {
    // Built on the first call and shared by every later read and write.
    static const FieldTable<Transform> fields = FieldTable<Transform>()
        .Field("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Field("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Field("localRotation", &Transform::localRotation, &Transform::SetLocalRotation);
    return fields;
}

void ReadTransformFields(Transform& t, const TemplateValue& f) { TransformFieldTable().Read(t, f); }

void WriteTransformFields(const Transform& t, TemplateWriter& f) { TransformFieldTable().Write(t, f); }

} // namespace engine
