#pragma once
// The base of the controls: an interactable switch (which canvas groups above
// can turn off), the pointer state (inside, pressed, selected) and the visual
// transition that shows it on a target graphic:
//   None       nothing changes
//   ColorTint  the target graphic's renderer colour takes the state's colour
//   Animation  the animator on the object gets the state's trigger
// A press with the left button selects the control in the current event system.
// Without a target graphic set, the graphic on the same object is taken when
// the control wakes.
#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/events/EventInterfaces.h"

#include <memory>
#include <string>

namespace engine {

class Graphic;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.5020f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    bool operator==(const ColorBlock&) const = default;
};

struct AnimationTriggers {
    std::string normalTrigger = "Normal";
    std::string highlightedTrigger = "Highlighted";
    std::string pressedTrigger = "Pressed";
    std::string selectedTrigger = "Selected";
    std::string disabledTrigger = "Disabled";
};

class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None = 0, ColorTint = 1, Animation = 3 };
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool value);
    // Interactable, and allowed by every canvas group above.
    bool IsInteractable() const;

    Transition transition() const { return m_transition; }
    void SetTransition(Transition t);
    const ColorBlock& colors() const { return m_colors; }
    void SetColors(const ColorBlock& c);
    const AnimationTriggers& animationTriggers() const { return m_triggers; }
    void SetAnimationTriggers(AnimationTriggers t) { m_triggers = std::move(t); }
    std::shared_ptr<Graphic> targetGraphic() const { return m_targetGraphic; }
    void SetTargetGraphic(std::shared_ptr<Graphic> g);

    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return m_pointerInside; }
    bool isPointerDown() const { return m_pointerDown; }
    bool hasSelection() const { return m_hasSelection; }

    // Makes this control the event system's selection.
    void Select();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override { EvaluateAndTransition(); }
    // Shows the current state (the controls call it after a change).
    void EvaluateAndTransition();
    virtual void DoStateTransition(SelectionState state);

private:
    bool m_interactable = true;
    Transition m_transition = Transition::ColorTint;
    ColorBlock m_colors;
    AnimationTriggers m_triggers;
    std::shared_ptr<Graphic> m_targetGraphic;
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_hasSelection = false;
};

} // namespace engine
