/*
 * Supplies a fixture that prepares engine, screen and event system for each test, factories that
 * build canvases, rectangles and images under a given parent, and two components that write the
 * events they receive into a journal. A test builds its objects, simulates input, runs frames and
 * compares the journal, or asks HitNames what lies under a point. Engine, screen and input are
 * state of the whole process, which is why TearDown resets the engine and the simulated input.
 */
#pragma once
// A small UI scene for the UI tests: a manual clock, an event system, and
// helpers that make canvases and rectangles. The screen is 1080 x 1920 and a
// canvas without a scaler has scale 1, so a root canvas's local space is the
// screen shifted by (540, 960).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/events/EventInterfaces.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace uitest {

// Add this to a point in the space of an unscaled root canvas to get the screen point: (100, 0)
// becomes (640, 960).
inline constexpr engine::Vector2 kCentre{540, 960};

class UiScene : public ::testing::Test {
protected:
    // A derived fixture that overrides this has to call it, or eventSystem stays null and HitNames
    // dereferences a null pointer.
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        engine::Screen::SetResolution(1080, 1920);
        eventSystem = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    // The fixture still holds eventSystem during the reset; that reference goes only when the
    // fixture itself is destroyed.
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::Input::ResetSimulation();
    }

    // Without a parent this makes a root canvas. With one it makes a nested canvas that fills its
    // parent: anchors at (0, 0) and (1, 1) with no size delta give it exactly the parent's
    // rectangle.
    static std::shared_ptr<engine::Canvas> MakeCanvas(const std::string& name, int sortingOrder = 0,
                                                      const std::shared_ptr<engine::Transform>& parent = nullptr) {
        auto go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        if (parent) go->transform()->SetParent(parent, false);
        auto canvas = go->AddComponent<engine::Canvas>();
        canvas->SetSortingOrder(sortingOrder);
        go->AddComponent<engine::GraphicRaycaster>();
        if (parent) {
            // The unchecked cast relies on the RectTransform added above being the object's
            // transform.
            auto rt = std::static_pointer_cast<engine::RectTransform>(go->transform());
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({1, 1});
            rt->SetSizeDelta({0, 0});
            rt->SetAnchoredPosition({0, 0});
        }
        return canvas;
    }

    // A rectangle centred `at` (in its parent's space, from the parent's centre).
    static std::shared_ptr<engine::RectTransform> MakeRect(const std::string& name,
                                                           const std::shared_ptr<engine::Transform>& parent,
                                                           engine::Vector2 at, engine::Vector2 size) {
        auto go = engine::GameObject::Create(name);
        auto rt = go->AddComponent<engine::RectTransform>();
        rt->SetParent(parent, false);
        // Size delta is the size itself, and the position counts from the parent's centre, only
        // while both anchors stay together at that centre. A test that moves the anchors
        // afterwards changes the meaning of both values.
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(at);
        return rt;
    }

    // A rectangle with an image that takes hits.
    static std::shared_ptr<engine::Image> MakeImage(const std::string& name,
                                                    const std::shared_ptr<engine::Transform>& parent,
                                                    engine::Vector2 at = {0, 0}, engine::Vector2 size = {200, 200}) {
        // With the defaults on an unscaled root canvas the image covers x 440 to 640 and y 860 to
        // 1060 of the screen.
        auto rt = MakeRect(name, parent, at, size);
        return rt->gameObject()->AddComponent<engine::Image>();
    }

    static void Frames(int n = 1) { engine::Engine::Instance().RunFrames(n); }

    // Keeps the order in which RaycastAll returns the hits, so a test can check the stacking as
    // well as the set of objects.
    std::vector<std::string> HitNames(engine::Vector2 screenPoint) const {
        engine::PointerEventData data;
        data.position = screenPoint;
        std::vector<std::string> names;
        for (auto& r : eventSystem->RaycastAll(data)) names.push_back(r.gameObject->name());
        return names;
    }

    std::shared_ptr<engine::EventSystem> eventSystem;
};

// Records the pointer events an object receives into a shared journal.
class PointerRecorder : public engine::Behaviour,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerClickHandler,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler {
public:
    // Not owned: the vector has to outlive the last event sent here. Several recorders may share
    // one, which then shows the order of events across objects. While it is null nothing is noted,
    // but lastClick is still stored.
    std::vector<std::string>* journal = nullptr;
    void OnPointerDown(engine::PointerEventData&) override { Note("down"); }
    void OnPointerUp(engine::PointerEventData&) override { Note("up"); }
    void OnPointerClick(engine::PointerEventData& d) override {
        Note("click");
        lastClick = d;
    }
    void OnPointerEnter(engine::PointerEventData&) override { Note("enter"); }
    void OnPointerExit(engine::PointerEventData&) override { Note("exit"); }
    // A copy, so it can be examined after the handler has returned; default-constructed until the
    // first click.
    engine::PointerEventData lastClick;

private:
    // An entry is the object's name, a dot and the event, such as "Ok.down".
    void Note(const char* what) {
        if (journal) journal->push_back(gameObject()->name() + "." + what);
    }
};

// Records drag and scroll events.
class DragRecorder : public engine::Behaviour,
                     public engine::IInitializePotentialDragHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IScrollHandler {
public:
    std::vector<std::string>* journal = nullptr;
    // Takes the data of begin, drag, end and also scroll events, with or without a journal. The
    // potential event is only noted, so indexes differ from the journal's: potential, begin, drag,
    // end gives four entries there and three here.
    std::vector<engine::PointerEventData> drags;
    void OnInitializePotentialDrag(engine::PointerEventData&) override { Note("potential"); }
    void OnBeginDrag(engine::PointerEventData& d) override {
        Note("begin");
        drags.push_back(d);
    }
    void OnDrag(engine::PointerEventData& d) override {
        Note("drag");
        drags.push_back(d);
    }
    void OnEndDrag(engine::PointerEventData& d) override {
        Note("end");
        drags.push_back(d);
    }
    void OnScroll(engine::PointerEventData& d) override {
        Note("scroll");
        drags.push_back(d);
    }

private:
    void Note(const char* what) {
        if (journal) journal->push_back(gameObject()->name() + "." + what);
    }
};

} // namespace uitest
