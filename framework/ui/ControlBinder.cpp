/*
 * Puts a guarded listener on a control for each binding and keeps a matching removal closure in
 * m_Unbinds, which Clear runs and empties. Listeners hold the token weakly, so one that outlives
 * the binder finds it expired and does nothing. Click listeners also share one frame stamp.
 */
#include "framework/ui/ControlBinder.h"

#include "engine/core/Time.h"

namespace vela {

ControlBinder::ControlBinder(UIView& view) : m_View(view), m_Token(std::make_shared<Token>(Token{this})) {}

ControlBinder::~ControlBinder() { Clear(); }

void ControlBinder::OnClick(const std::string& element, std::function<void()> handler) {
    OnClick(Require<engine::Button>(element), std::move(handler));
}

void ControlBinder::OnClick(const std::shared_ptr<engine::Button>& button, std::function<void()> handler) {
    if (!button) Unbound("a click");
    std::weak_ptr<Token> token = m_Token;
    std::weak_ptr<engine::Button> weakButton = button;
    engine::Action<> listener([token, weakButton, handler = std::move(handler)] {
        auto t = token.lock();
        auto b = weakButton.lock();
        // The frame's click is taken last, so a click refused because the view is dead does not
        // use it up.
        if (!t || !b || !t->binder->viewAlive() || !t->binder->TakeClickOfThisFrame()) return;
        handler();
    });
    button->onClick().AddListener(listener);
    // Keeps a copy of the added listener for the removal, and holds the button weakly so that the
    // binding does not prolong its life.
    m_Unbinds.push_back([weakButton, listener] {
        if (auto b = weakButton.lock()) b->onClick().RemoveListener(listener);
    });
}

void ControlBinder::Clear() {
    // Taken out first: an unbinding never sees the list it is in change.
    std::vector<std::function<void()>> unbinds;
    unbinds.swap(m_Unbinds);
    for (auto& unbind : unbinds) unbind();
}

std::string ControlBinder::MissingElement(const std::string& element, const std::type_info& type) const {
    return ViewClassName(typeid(m_View)) + ": no element \"" + element + "\" with a " + ViewClassName(type) +
           " in its element list (m_OpElementList)";
}

void ControlBinder::Unbound(const std::string& what) const {
    throw engine::ArgumentNullException(ViewClassName(typeid(m_View)) + ": no control to bind " + what + " to");
}

bool ControlBinder::TakeClickOfThisFrame() {
    const int64_t frame = engine::Time::frameCount();
    // With two buttons clicked in frame 12, the first stores 12 and the second is refused.
    if (frame == m_LastClickFrame) return false;
    m_LastClickFrame = frame;
    return true;
}

} // namespace vela
