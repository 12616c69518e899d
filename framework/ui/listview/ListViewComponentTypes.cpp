/*
 * Teaches the template registry how to load and save the two list views, with one reader and one
 * writer for each type. The grid's pair first runs the scroll view's pair on the same object and
 * then handles its own fields. Both directions use the same field names, and enums are stored as
 * their integer values, so renaming a field or renumbering an enum changes what existing templates
 * load.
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

using engine::ReadComponentField;
using engine::ReadEnumField;
using engine::ReadField;
using engine::RectTransform;
using engine::TemplateValue;
using engine::TemplateWriter;

// Takes the base type so that UIGridView's reader can reuse it. Values go through the setters, so
// whatever limits a setter applies also hold for loaded data.
void ReadScrollRectFields(UIScrollRect& s, const TemplateValue& f) {
    ReadComponentField<RectTransform>(f, "viewport", s, &UIScrollRect::SetViewport);
    ReadComponentField<RectTransform>(f, "content", s, &UIScrollRect::SetContent);
    ReadEnumField<UIScrollRect::MovementAxis>(f, "movementAxis", s, &UIScrollRect::SetMovementDirection);
    ReadEnumField<UIScrollRect::MovementType>(f, "movementType", s, &UIScrollRect::SetMovementType);
    ReadField<float>(f, "elasticity", s, &UIScrollRect::SetElasticity);
    ReadField<bool>(f, "inertia", s, &UIScrollRect::SetInertia);
    ReadField<float>(f, "decelerationRate", s, &UIScrollRect::SetDecelerationRate);
    ReadField<float>(f, "scrollSensitivity", s, &UIScrollRect::SetScrollSensitivity);
    engine::ReadEventField(f, "onValueChanged", s.onValueChanged());
}

// Must stay in step with ReadScrollRectFields: a field written here but not read there would be
// lost on the next load.
void WriteScrollRectFields(const UIScrollRect& s, TemplateWriter& f) {
    f.Set("viewport", s.viewport());
    f.Set("content", s.content());
    f.Set("movementAxis", static_cast<int>(s.movementDirection()));
    f.Set("movementType", static_cast<int>(s.movementType()));
    f.Set("elasticity", s.elasticity());
    f.Set("inertia", s.inertia());
    f.Set("decelerationRate", s.decelerationRate());
    f.Set("scrollSensitivity", s.scrollSensitivity());
    engine::WriteEventField(f, "onValueChanged", s.onValueChanged());
}

} // namespace

void RegisterListViewComponentTypes() {
    static bool done = false;
    if (done) return;
    // The flag is set before the registrations, so a second call returns at once and no type is
    // registered twice. Being a local static, it is ready even when the call comes from the
    // load-time initializer below.
    done = true;
    using R = engine::ComponentRegistry;
    R::Register<UIScrollRect>("UIScrollRect", ReadScrollRectFields, WriteScrollRectFields);
    R::Register<UIGridView>(
        "UIGridView",
        [](UIGridView& g, const TemplateValue& f) {
            ReadScrollRectFields(g, f);
            ReadEnumField<UIGridView::Corner>(f, "startCorner", g, &UIGridView::SetStartCorner);
            ReadEnumField<UIGridView::Constraint>(f, "constraint", g, &UIGridView::SetConstraint);
            // SetConstraintCount raises anything below 1, so a saved 0 loads as 1.
            ReadField<int>(f, "constraintCount", g, &UIGridView::SetConstraintCount);
            ReadField<engine::Vector2>(f, "spacing", g, &UIGridView::SetSpacing);
            ReadEnumField<UIGridView::Alignment>(f, "childAlignment", g, &UIGridView::SetChildAlignment);
            if (TemplateValue p = f["padding"]; !p.IsNull()) {
                // Starts from the grid's current padding, so a record that holds only left = 8
                // changes that side and keeps the other three. The sides are then applied together
                // by one SetPadding call.
                engine::RectOffset o = g.padding();
                p.Read("left", o.left);
                p.Read("right", o.right);
                p.Read("top", o.top);
                p.Read("bottom", o.bottom);
                g.SetPadding(o);
            }
        },
        [](const UIGridView& g, TemplateWriter& f) {
            WriteScrollRectFields(g, f);
            f.Set("startCorner", static_cast<int>(g.startCorner()));
            f.Set("constraint", static_cast<int>(g.constraint()));
            f.Set("constraintCount", g.constraintCount());
            f.Set("spacing", g.spacing());
            f.Set("childAlignment", static_cast<int>(g.childAlignment()));
            // Padding is written as a nested record with the four names that the reader looks up
            // inside "padding".
            f.SetRecord("padding", [&](TemplateWriter& p) {
                p.Set("left", g.padding().left);
                p.Set("right", g.padding().right);
                p.Set("top", g.padding().top);
                p.Set("bottom", g.padding().bottom);
            });
        });
}

namespace {
// The framework library registers its components when it is loaded.
[[maybe_unused]] const bool kRegisteredAtLoad = (RegisterListViewComponentTypes(), true);
} // namespace

} // namespace vela
