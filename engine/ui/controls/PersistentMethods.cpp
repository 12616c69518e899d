/*
 * Keeps one program-wide list of methods that saved listeners can call by name. Adding and looking
 * up both first make sure the engine's own methods are in the list, so these precede registrations
 * made elsewhere. Lookup walks backwards, which lets a later registration of the same name be
 * tried before an engine one.
 */
#include "engine/ui/controls/PersistentMethods.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/DropdownBase.h"
#include "engine/ui/controls/InputFieldBase.h"
#include "engine/ui/controls/Scrollbar.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"

#include <deque>

namespace engine {

namespace {
// A deque keeps entries in place as more are added.
template <class E>
std::deque<E>& Store() {
    // Created on first use, so registrations made during static initialization of another source
    // file find it ready.
    static std::deque<E> entries;
    return entries;
}
} // namespace

void PersistentMethods::EnsureEngineMethods() {
    static bool done = false;
    if (done) return;
    done = true; // the registrations below come back through Add
    Register<GameObject, bool>("SetActive", &GameObject::SetActive);
    Register<Behaviour, bool>("SetEnabled", &Behaviour::SetEnabled);
    Register<Button>("Press", &Button::Press);
    Register<Toggle, bool>("SetIsOn", &Toggle::SetIsOn);
    // One name can serve several types: Candidates keeps just the entries whose type test the
    // target passes.
    Register<Slider, float>("SetValue", &Slider::SetValue);
    Register<Scrollbar, float>("SetValue", &Scrollbar::SetValue);
    Register<DropdownBase, int>("SetValue", &DropdownBase::SetValue);
    Register<DropdownBase>("Show", &DropdownBase::Show);
    Register<DropdownBase>("Hide", &DropdownBase::Hide);
    Register<InputFieldBase, const std::string&>("SetText", &InputFieldBase::SetText);
    Register<Animator, const std::string&>("SetTrigger", &Animator::SetTrigger);
    Register<AudioSource>("Play", &AudioSource::Play);
    Register<AudioSource>("Stop", &AudioSource::Stop);
}

void PersistentMethods::Add(Entry e) {
    EnsureEngineMethods();
    Store<Entry>().push_back(std::move(e));
}

// The returned pointers stay usable because no entry is ever removed. Without a match the result
// is empty, and Resolve then throws.
std::vector<const PersistentMethods::Entry*> PersistentMethods::Candidates(Object& target, const std::string& method) {
    EnsureEngineMethods();
    std::vector<const Entry*> out;
    auto& all = Store<Entry>();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->method == method && it->accepts(target)) out.push_back(&*it);
    return out;
}

} // namespace engine
