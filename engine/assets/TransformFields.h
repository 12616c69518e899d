#pragma once
// The saved fields of a transform ("localPosition", "localScale",
// "localRotation"). Registered transform types of their own (rectangles)
// include these beside their own fields, so templates and clones keep where an
// object stands.
#include "engine/assets/FieldTable.h"
#include "engine/core/Transform.h"

namespace engine {

const FieldTable<Transform>& TransformFieldTable();

// Fields that are absent keep the transform's current values.
void ReadTransformFields(Transform& transform, const TemplateValue& fields);
void WriteTransformFields(const Transform& transform, TemplateWriter& fields);

} // namespace engine
