/*
 * Builds the field tables through which object templates fill the two list components, and hands
 * them to the component registry. One function template yields the scrolling fields for either
 * component type, and the grid's own fields are chained onto its result. Registration runs from
 * the initializer of a namespace-scope constant, and a static flag turns later calls into no-ops.
 */
#include "framework/ui/listview/ListViewComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/UIEventFields.h"
#include "framework/ui/listview/UIGridView.h"
#include "framework/ui/listview/UIScrollRect.h"

namespace vela {

namespace {

using engine::FieldTable;

// The scroll rect's fields, which the grid view has too.
template <class T>
FieldTable<T> ScrollRectFields() {
    using S = UIScrollRect;
    // The accessors are those of UIScrollRect whatever T is, so base and derived component share
    // one list. The event lambda is generic for the same reason and returns a reference, so the
    // component's own event is reached and not a copy.
    return FieldTable<T>()
        .Field("viewport", &S::viewport, &S::SetViewport)
        .Field("content", &S::content, &S::SetContent)
        .Field("movementAxis", &S::movementDirection, &S::SetMovementDirection)
        .Field("movementType", &S::movementType, &S::SetMovementType)
        .Field("elasticity", &S::elasticity, &S::SetElasticity)
        .Field("inertia", &S::inertia, &S::SetInertia)
        .Field("decelerationRate", &S::decelerationRate, &S::SetDecelerationRate)
        .Field("scrollSensitivity", &S::scrollSensitivity, &S::SetScrollSensitivity)
        .Event("onValueChanged", [](auto& s) -> auto& { return s.onValueChanged(); });
}

} // namespace

void RegisterListViewComponentTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    using R = engine::ComponentRegistry;
    using G = UIGridView;
    R::Register<UIScrollRect>("UIScrollRect", ScrollRectFields<UIScrollRect>());
    R::Register<UIGridView>("UIGridView", ScrollRectFields<UIGridView>()
        .Field("startCorner", &G::startCorner, &G::SetStartCorner)
        .Field("constraint", &G::constraint, &G::SetConstraint)
        .Field("constraintCount", &G::constraintCount, &G::SetConstraintCount)
        .Field("spacing", &G::spacing, &G::SetSpacing)
        .Field("childAlignment", &G::childAlignment, &G::SetChildAlignment)
        .Record("padding", &G::padding, &G::SetPadding, engine::RectOffsetFields()));
}

namespace {
// The framework library registers its components when it is loaded.
[[maybe_unused]] const bool kRegisteredAtLoad = (RegisterListViewComponentTypes(), true);
} // namespace

} // namespace vela
