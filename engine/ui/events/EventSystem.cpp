/*
 * Turns the mouse state of each frame into events on the objects under the pointer. A single frame
 * hook calls Process on the current system; it refreshes one record per button, raycasts once, and
 * then handles press, move and drag in that order, with the results of one step read by the next.
 * The records in m_pointers carry a press from frame to frame, and the handlers are reached
 * through ExecuteEvents. Enabling and disabling systems maintains the shared list and the hook.
 */
#include "engine/ui/events/EventSystem.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Input.h"
#include "engine/ui/events/BaseRaycaster.h"
#include "engine/ui/events/EventInterfaces.h"
#include "engine/ui/events/ExecuteEvents.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"

namespace engine {

namespace {

// Shared by all event systems of the process: the enabled ones, in the order they were enabled,
// and the id of their one frame hook, 0 when there is none.
struct Systems {
    std::vector<std::weak_ptr<EventSystem>> list;
    int hookId = 0;
};

Systems& S() {
    static Systems s;
    return s;
}

constexpr PointerButton kButtons[] = {PointerButton::Left, PointerButton::Right, PointerButton::Middle};
constexpr double kDoubleClickSeconds = 0.3;

// Finds the nearest object that is an ancestor of both, where an object counts as its own
// ancestor: for a parent and its child the answer is the parent. Null when the two share no root.
std::shared_ptr<GameObject> FindCommonRoot(const std::shared_ptr<GameObject>& a, const std::shared_ptr<GameObject>& b) {
    if (!a || !b) return nullptr;
    for (auto t1 = a->transform(); t1; t1 = t1->parent())
        for (auto t2 = b->transform(); t2; t2 = t2->parent())
            if (t1 == t2) return t1->gameObject();
    return nullptr;
}

bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold) {
    if (!useDragThreshold) return true;
    Vector2 d = pressPos - currentPos;
    // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 36 + 64 =
    // 100 and just starts the drag.
    return d.x * d.x + d.y * d.y >= threshold * threshold;
}

} // namespace

std::shared_ptr<EventSystem> EventSystem::current() {
    // The system enabled earliest wins; a later one takes over once those before it are disabled.
    for (auto& w : S().list)
        if (auto es = w.lock(); es && es->isActiveAndEnabled()) return es;
    return nullptr;
}

void EventSystem::OnEnable() {
    auto& s = S();
    s.list.erase(std::remove_if(s.list.begin(), s.list.end(), [](auto& w) { return w.expired(); }), s.list.end());
    s.list.push_back(SharedFrom<EventSystem>());
    auto& engine = Engine::Instance();
    // The engine may no longer know the stored id, so a nonzero hookId alone does not prove that
    // the hook is still there.
    if (s.hookId == 0 || !engine.HasFrameHook(s.hookId))
        s.hookId = engine.AddFrameHook(FramePhase::Input, [] {
            if (auto es = current()) es->Process();
        });
}

void EventSystem::OnDisable() {
    auto& s = S();
    s.list.erase(std::remove_if(s.list.begin(), s.list.end(), [&](auto& w) {
                     auto es = w.lock();
                     return !es || es.get() == this;
                 }),
                 s.list.end());
    // The last system to leave takes the hook with it, and the next OnEnable adds a new one.
    if (s.list.empty() && s.hookId != 0) {
        Engine::Instance().RemoveFrameHook(s.hookId);
        s.hookId = 0;
    }
    // A press, drag or hover in progress is dropped here without up, end or exit events.
    m_pointers.clear();
    m_currentSelected.reset();
}

std::shared_ptr<GameObject> EventSystem::currentSelectedGameObject() const {
    return engine::IsAlive(m_currentSelected) ? m_currentSelected : nullptr;
}

void EventSystem::SetSelectedGameObject(const std::shared_ptr<GameObject>& selected) {
    // A select or deselect handler that changes the selection again would nest inside the
    // unfinished change; such a call is logged and ignored.
    if (m_selectionGuard) {
        Debug::LogError("Attempting to select an object while a selection is being changed");
        return;
    }
    m_selectionGuard = true;
    if (selected != m_currentSelected) {
        BaseEventData data;
        // The order matters: OnDeselect runs while the old object is still the selected one,
        // OnSelect when the new one already is.
        ExecuteEvents::Execute<IDeselectHandler>(m_currentSelected, data, &IDeselectHandler::OnDeselect);
        m_currentSelected = selected;
        ExecuteEvents::Execute<ISelectHandler>(m_currentSelected, data, &ISelectHandler::OnSelect);
    }
    m_selectionGuard = false;
}

bool EventSystem::RaycastComparer(const RaycastResult& a, const RaycastResult& b) {
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Paths compare element by element, and the greater one is on top: {0, 2} beats {0, 1, 5} as
    // the later sibling, and {0, 1} beats {0} because a child is drawn over its parent.
    if (a.hierarchyPath != b.hierarchyPath) return a.hierarchyPath > b.hierarchyPath;
    return a.distance < b.distance;
}

std::vector<RaycastResult> EventSystem::RaycastAll(const PointerEventData& eventData) const {
    std::vector<RaycastResult> results;
    for (auto& r : BaseRaycaster::allRaycasters()) r->Raycast(eventData, results);
    // A stable sort leaves equal hits in the order the raycasters appended them.
    std::stable_sort(results.begin(), results.end(), RaycastComparer);
    return results;
}

bool EventSystem::IsPointerOverGameObject() const {
    // Uses find rather than indexing, so asking before the first Process gives false and adds no
    // record. The answer dates from the last processed frame.
    auto it = m_pointers.find(PointerButton::Left);
    return it != m_pointers.end() && engine::IsAlive(it->second.pointerEnter);
}

// The pointer leads into m_pointers, so it must not be kept past OnDisable, which clears the map.
const PointerEventData* EventSystem::GetPointerEventData(PointerButton button) const {
    auto it = m_pointers.find(button);
    return it == m_pointers.end() ? nullptr : &it->second;
}

// A shared pointer here can outlast the destruction of its object, so being non-null is not enough
// and IsAlive is asked too.
void EventSystem::ForgetDeadObjects(PointerEventData& data) {
    for (auto* ref : {&data.pointerEnter, &data.pointerPress, &data.rawPointerPress, &data.lastPress, &data.pointerDrag})
        if (*ref && !(*ref)->IsAlive()) ref->reset();
    data.hovered.erase(std::remove_if(data.hovered.begin(), data.hovered.end(), [](auto& g) { return !engine::IsAlive(g); }),
                       data.hovered.end());
}

void EventSystem::Process() {
    auto self = SharedFrom<EventSystem>(); // handlers may destroy this object
    if (m_currentSelected && !m_currentSelected->IsAlive()) m_currentSelected.reset();
    if (m_currentSelected) {
        BaseEventData data;
        ExecuteEvents::Execute<IUpdateSelectedHandler>(m_currentSelected, data, &IUpdateSelectedHandler::OnUpdateSelected);
    }

    const Vector2 position = Input::mousePosition();
    for (PointerButton b : kButtons) {
        auto& data = m_pointers[b];
        ForgetDeadObjects(data);
        data.Reset();
        data.button = b;
        data.pointerId = -1 - static_cast<int>(b);
        // The first frame has no earlier position to compare with; without this check the pointer
        // would seem to leap from the origin.
        data.delta = m_hasPosition ? position - data.position : Vector2{};
        data.position = position;
        // Only the left record carries the scroll, which is why the scroll event below is sent
        // from it.
        data.scrollDelta = b == PointerButton::Left ? Input::mouseScrollDelta() : Vector2{};
    }
    m_hasPosition = true;
    auto& left = m_pointers[PointerButton::Left];
    auto hits = RaycastAll(left);
    RaycastResult top = hits.empty() ? RaycastResult{} : hits.front();
    for (PointerButton b : kButtons) m_pointers[b].pointerCurrentRaycast = top;

    ProcessPress(left, Input::GetMouseButtonDown(PointerButton::Left), Input::GetMouseButtonUp(PointerButton::Left));
    // The other buttons skip this step, so moving the mouse gives one set of enter and exit events
    // instead of three.
    ProcessMove(left);
    ProcessDrag(left);
    for (PointerButton b : {PointerButton::Right, PointerButton::Middle}) {
        auto& data = m_pointers[b];
        ProcessPress(data, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b));
        ProcessDrag(data);
    }
    if (left.IsScrolling()) {
        auto handler = ExecuteEvents::GetEventHandler<IScrollHandler>(left.pointerCurrentRaycast.gameObject);
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(handler, left, &IScrollHandler::OnScroll);
    }
}

void EventSystem::DeselectIfSelectionChanged(const std::shared_ptr<GameObject>& currentOverGo) {
    auto selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    // Pressing the selected object, or a child whose events it handles, keeps the selection;
    // pressing elsewhere clears it.
    if (selectHandler != currentSelectedGameObject()) SetSelectedGameObject(nullptr);
}

void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released) {
    auto currentOverGo = data.pointerCurrentRaycast.gameObject;
    if (pressed) {
        data.eligibleForClick = true;
        // With no movement left, ProcessDrag returns at once in the frame of the press, so a drag
        // starts in a later frame at the earliest.
        data.delta = {};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        // Comes before the down event, so an object that selects itself in OnPointerDown is not
        // deselected right after.
        DeselectIfSelectionChanged(currentOverGo);

        auto newPressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(currentOverGo, data, &IPointerDownHandler::OnPointerDown);
        // When nothing takes the down event, the object that would get the click stands in as the
        // pressed one, so it can still be clicked.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        const double now = Time::unscaledTime();
        if (newPressed && newPressed == data.lastPress) {
            // The time runs from the previous press, not the first. Presses on one object at 10.0,
            // 10.2 and 10.6 seconds count 1, 2 and then 1 again, as the last gap is 0.4.
            data.clickCount = now - data.clickTime < kDoubleClickSeconds ? data.clickCount + 1 : 1;
        } else {
            data.clickCount = 1;
        }
        data.clickTime = now;
        if (newPressed != data.pointerPress) data.lastPress = data.pointerPress;
        data.pointerPress = newPressed;
        data.rawPointerPress = currentOverGo;
        data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(currentOverGo);
        if (data.pointerDrag)
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(data.pointerDrag, data,
                                                                     &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
    if (released) {
        ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress, data, &IPointerUpHandler::OnPointerUp);
        auto clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        // A click needs the release to be over the same handler that was pressed. A drop is
        // considered only when there is no click.
        if (data.pointerPress && data.pointerPress == clickTarget && data.eligibleForClick)
            ExecuteEvents::Execute<IPointerClickHandler>(data.pointerPress, data, &IPointerClickHandler::OnPointerClick);
        else if (data.pointerDrag && data.dragging)
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(currentOverGo, data, &IDropHandler::OnDrop);
        data.eligibleForClick = false;
        if (data.pointerPress) data.lastPress = data.pointerPress;
        data.pointerPress.reset();
        data.rawPointerPress.reset();
        // Follows the drop, so the drop handler still finds pointerDrag and dragging set.
        if (data.pointerDrag && data.dragging)
            ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag, data, &IEndDragHandler::OnEndDrag);
        data.dragging = false;
        data.pointerDrag.reset();
        if (currentOverGo != data.pointerEnter) {
            HandlePointerExitAndEnter(data, nullptr);
            HandlePointerExitAndEnter(data, currentOverGo);
        }
    }
}

void EventSystem::ProcessMove(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject);
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag) return;
    if (!data.dragging &&
        ShouldStartDrag(data.pressPosition, data.position, static_cast<float>(m_pixelDragThreshold), data.useDragThreshold)) {
        ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag, data, &IBeginDragHandler::OnBeginDrag);
        data.dragging = true;
    }
    if (!data.dragging) return;
    // The press went to another object than the drag, such as a button inside a scrolling list.
    // That object gets its up event now and loses the click. When both are the same object, the
    // press is kept and releasing over it still clicks.
    if (data.pointerPress != data.pointerDrag) {
        ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress, data, &IPointerUpHandler::OnPointerUp);
        data.eligibleForClick = false;
        if (data.pointerPress) data.lastPress = data.pointerPress;
        data.pointerPress.reset();
        data.rawPointerPress.reset();
    }
    ExecuteEvents::Execute<IDragHandler>(data.pointerDrag, data, &IDragHandler::OnDrag);
}

void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, const std::shared_ptr<GameObject>& newEnterTarget) {
    // Covers leaving everything and entering from nothing. Hovered objects can remain in the
    // second case, when the entered object died and ForgetDeadObjects reset it; they get their
    // exit before the new chain is entered.
    if (!newEnterTarget || !data.pointerEnter) {
        auto hovered = data.hovered;
        for (auto& go : hovered) ExecuteEvents::Execute<IPointerExitHandler>(go, data, &IPointerExitHandler::OnPointerExit);
        data.hovered.clear();
        if (!newEnterTarget) {
            data.pointerEnter.reset();
            return;
        }
    }
    if (data.pointerEnter == newEnterTarget) return;

    // Only the branches below the common ancestor change. Going from child X to its sibling Y, X
    // gets an exit and Y an enter, while their parent hears nothing and stays in hovered.
    auto commonRoot = FindCommonRoot(data.pointerEnter, newEnterTarget);
    if (data.pointerEnter) {
        for (auto t = data.pointerEnter->transform(); t; t = t->parent()) {
            auto go = t->gameObject();
            if (commonRoot && go == commonRoot) break;
            ExecuteEvents::Execute<IPointerExitHandler>(go, data, &IPointerExitHandler::OnPointerExit);
            data.hovered.erase(std::remove(data.hovered.begin(), data.hovered.end(), go), data.hovered.end());
        }
    }
    data.pointerEnter = newEnterTarget;
    // Enter events go from the target upwards, so hovered lists the innermost object first.
    for (auto t = newEnterTarget->transform(); t; t = t->parent()) {
        auto go = t->gameObject();
        if (go == commonRoot) break;
        ExecuteEvents::Execute<IPointerEnterHandler>(go, data, &IPointerEnterHandler::OnPointerEnter);
        data.hovered.push_back(go);
    }
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<EventSystem>("EventSystem",
    FieldTable<EventSystem>().Field("pixelDragThreshold", &EventSystem::pixelDragThreshold, &EventSystem::SetPixelDragThreshold)), true);

} // namespace
} // namespace engine
