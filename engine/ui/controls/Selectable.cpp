/*
 * Tracks whether a control is hovered, pressed, selected or disabled and shows the result as a
 * tint or an animator trigger. Event handlers and setters only change flags or settings and then
 * call EvaluateAndTransition, which derives one state from them and hands it to DoStateTransition.
 * Selection takes a detour: Select asks the event system, and m_hasSelection changes in OnSelect
 * and OnDeselect. The field table at the end describes the shared settings so that derived
 * controls can include them in their own registration.
 */
#include "engine/ui/controls/Selectable.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/UIComponentFields.h"

namespace engine {

void Selectable::SetInteractable(bool value) {
    if (value == m_interactable) return;
    m_interactable = value;
    // A control that can no longer be used gives up the selection, but only if the event system
    // still names this object. The alreadySelecting test avoids starting a selection change from
    // inside another one.
    if (!m_interactable && m_hasSelection) {
        auto es = EventSystem::current();
        if (es && es->currentSelectedGameObject() == gameObject() && !es->alreadySelecting()) es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransition();
}

bool Selectable::IsInteractable() const {
    auto go = gameObject();
    return m_interactable && go && CanvasGroup::AllowsInteraction(*go);
}

void Selectable::SetTransition(Transition t) {
    m_transition = t;
    EvaluateAndTransition();
}

void Selectable::SetColors(const ColorBlock& c) {
    m_colors = c;
    EvaluateAndTransition();
}

void Selectable::SetTargetGraphic(std::shared_ptr<Graphic> g) {
    m_targetGraphic = std::move(g);
    EvaluateAndTransition();
}

// The order of the tests is the priority. Disabled hides everything else, and a control both
// selected and hovered reports Selected. Pressed doesn't depend on m_pointerInside, so dragging
// off a held control keeps it Pressed until the button is released.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pointerDown) return SelectionState::Pressed;
    if (m_hasSelection) return SelectionState::Selected;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    auto es = EventSystem::current();
    // Callbacks of a running selection change can reach this point, so the request is dropped
    // rather than nested.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    if (IsInteractable()) Select();
    // Recorded even when the control isn't interactable. The state remains Disabled then, but
    // turns to Pressed if interaction is allowed again while the button is held.
    m_pointerDown = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    m_pointerDown = false;
    EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_pointerInside = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_pointerInside = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
    m_hasSelection = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
    m_hasSelection = false;
    EvaluateAndTransition();
}

void Selectable::Awake() {
    if (auto go = gameObject()) {
        EnsureRectTransform(*go);
        // A graphic assigned beforehand wins. The member is set directly, with no transition here,
        // because OnEnable evaluates the state.
        if (!m_targetGraphic) m_targetGraphic = go->GetComponent<Graphic>();
    }
}

void Selectable::OnEnable() { EvaluateAndTransition(); }

void Selectable::OnDisable() {
    // The flags are dropped together so that a control disabled while hovered or pressed doesn't
    // come back in that state.
    m_pointerInside = m_pointerDown = m_hasSelection = false;
    // Takes the tint off at once, with a fade time of 0, so the graphic isn't left in the last
    // state's colour.
    if (m_transition == Transition::ColorTint && engine::IsAlive(m_targetGraphic))
        m_targetGraphic->CrossFadeColor(Color::white(), 0, true, true);
}

void Selectable::EvaluateAndTransition() {
    // Setters may run on an inactive control: the new setting is stored without any visual effect,
    // and OnEnable shows it later.
    if (!IsActive()) return;
    DoStateTransition(currentSelectionState());
}

void Selectable::DoStateTransition(SelectionState state) {
    switch (m_transition) {
    case Transition::None: return;
    case Transition::ColorTint: {
        if (!engine::IsAlive(m_targetGraphic)) return;
        Color c = m_colors.normalColor;
        switch (state) {
        case SelectionState::Normal: c = m_colors.normalColor; break;
        case SelectionState::Highlighted: c = m_colors.highlightedColor; break;
        case SelectionState::Pressed: c = m_colors.pressedColor; break;
        case SelectionState::Selected: c = m_colors.selectedColor; break;
        case SelectionState::Disabled: c = m_colors.disabledColor; break;
        }
        const float m = m_colors.colorMultiplier;
        // The multiplier scales alpha along with the colour channels. With 0.5 the default pressed
        // colour goes from 0.7843 to about 0.392 and its alpha from 1 to 0.5.
        m_targetGraphic->CrossFadeColor({c.r * m, c.g * m, c.b * m, c.a * m}, m_colors.fadeDuration, true, true);
        return;
    }
    case Transition::Animation: {
        auto animator = GetComponent<Animator>();
        if (!animator || !animator->isActiveAndEnabled()) return;
        const std::string* trigger = &m_triggers.normalTrigger;
        switch (state) {
        case SelectionState::Normal: trigger = &m_triggers.normalTrigger; break;
        case SelectionState::Highlighted: trigger = &m_triggers.highlightedTrigger; break;
        case SelectionState::Pressed: trigger = &m_triggers.pressedTrigger; break;
        case SelectionState::Selected: trigger = &m_triggers.selectedTrigger; break;
        case SelectionState::Disabled: trigger = &m_triggers.disabledTrigger; break;
        }
        // An animator trigger stays set until a transition consumes it. Clearing all five first
        // means a leftover from an earlier state, such as a brief hover, can't fire after the new
        // one.
        for (auto* t : {&m_triggers.normalTrigger, &m_triggers.highlightedTrigger, &m_triggers.pressedTrigger,
                        &m_triggers.selectedTrigger, &m_triggers.disabledTrigger})
            animator->ResetTrigger(*t);
        animator->SetTrigger(*trigger);
        return;
    }
    }
}

} // namespace engine

namespace engine {

const FieldTable<Selectable>& SelectableFields() {
    // Built on the first call rather than as a namespace-level object, because registrations in
    // other source files call this during static initialisation, where the order between files
    // isn't fixed. Later calls return the same table.
    static const FieldTable<Selectable> fields = [] {
        FieldTable<ColorBlock> colors;
        colors.Member("normalColor", &ColorBlock::normalColor)
            .Member("highlightedColor", &ColorBlock::highlightedColor)
            .Member("pressedColor", &ColorBlock::pressedColor)
            .Member("selectedColor", &ColorBlock::selectedColor)
            .Member("disabledColor", &ColorBlock::disabledColor)
            .Member("colorMultiplier", &ColorBlock::colorMultiplier)
            .Member("fadeDuration", &ColorBlock::fadeDuration);
        // Loading through the setters rather than the members makes each change re-evaluate the
        // visuals. The colours are passed to SetColors as one whole block.
        return FieldTable<Selectable>()
            .Field("interactable", &Selectable::interactable, &Selectable::SetInteractable)
            .Field("transition", &Selectable::transition, &Selectable::SetTransition)
            .Record("colors", &Selectable::colors, &Selectable::SetColors, colors)
            .Field<std::shared_ptr<Graphic>>("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic);
    }();
    return fields;
}

} // namespace engine
