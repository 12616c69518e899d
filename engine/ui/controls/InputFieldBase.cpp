/*
 * Edits a text held as UTF-8, one code point at a time. Typed and assigned text both end in Set,
 * which filters it, stores it, updates the label and then notifies if asked. Focus gates typing:
 * activating remembers the text for Escape, and deactivating raises onEndEdit. The label is
 * derived from the text, so a password is masked only in what is shown.
 */
#include "engine/ui/controls/InputFieldBase.h"

#include "engine/ui/FontMetric.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"

#include <cctype>
#include <vector>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/UIEventFields.h"
#include "engine/ui/controls/InputField.h"
#include "engine/ui/controls/RichInputField.h"

namespace engine {

namespace {

// Splits UTF-8 into code points: a byte of the form 10xxxxxx belongs to the character before it.
// The bytes C3 A9 thus give one entry, so deleting or filtering cannot cut a character in half.
std::vector<std::string> CodePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t j = i + 1;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The cast matters because std::isdigit is undefined for negative char values.
bool IsDigit(const std::string& cp) { return cp.size() == 1 && std::isdigit(static_cast<unsigned char>(cp[0])); }

} // namespace

// Tells whether cp may be appended to current. Control characters are refused first, except a line
// break in a MultiLineNewline field, which must still pass the content type. With a limit of 3,
// "abc" takes nothing more.
bool InputFieldBase::Accepts(const std::string& current, const std::string& cp) const {
    if (cp.size() == 1 && static_cast<unsigned char>(cp[0]) < 0x20 && !(cp == "\n" && m_lineType == LineType::MultiLineNewline))
        return false;
    if (m_characterLimit > 0 && FontMetric::CharacterCount(current) >= m_characterLimit) return false;
    switch (m_contentType) {
    case ContentType::Standard:
    case ContentType::Password: return true;
    case ContentType::IntegerNumber: return IsDigit(cp) || (cp == "-" && current.empty());
    case ContentType::DecimalNumber:
        return IsDigit(cp) || (cp == "-" && current.empty()) || (cp == "." && current.find('.') == std::string::npos);
    case ContentType::Alphanumeric: return cp.size() == 1 && std::isalnum(static_cast<unsigned char>(cp[0]));
    }
    return true;
}

// Each character is judged against what has been kept so far, not the raw input. As a
// DecimalNumber, "1-2.5.6" becomes "12.56": the minus is not first and the second point is a
// repeat.
std::string InputFieldBase::Filter(const std::string& text) const {
    std::string out;
    for (auto& cp : CodePoints(text))
        if (Accepts(out, cp)) out += cp;
    return out;
}

void InputFieldBase::Set(const std::string& text, bool notify) {
    std::string filtered = Filter(text);
    // Compares after filtering, so input whose characters are all refused raises no event.
    if (filtered == m_text) return;
    m_text = std::move(filtered);
    UpdateLabel();
    if (notify) {
        auto keep = SharedFrom<InputFieldBase>();
        m_onValueChanged.Invoke(m_text);
    }
}

void InputFieldBase::SetCharacterLimit(int limit) {
    m_characterLimit = limit < 0 ? 0 : limit;
    // Filters the present text again under the new limit, which may shorten it and notify.
    Set(m_text, true);
}

void InputFieldBase::SetContentType(ContentType t) {
    m_contentType = t;
    Set(m_text, true);
    // Needed even after Set, which returns early when the text is unchanged: switching "abc" to
    // Password must still turn the label into stars.
    UpdateLabel();
}

void InputFieldBase::SetPlaceholder(std::shared_ptr<Graphic> g) {
    m_placeholder = std::move(g);
    UpdateLabel();
}

void InputFieldBase::UpdateLabel() {
    if (m_contentType == ContentType::Password) {
        ShowText(std::string(static_cast<size_t>(FontMetric::CharacterCount(m_text)), '*'));
    } else {
        ShowText(m_text);
    }
    if (engine::IsAlive(m_placeholder)) m_placeholder->SetEnabled(m_text.empty());
}

void InputFieldBase::ActivateInputField() {
    // The m_focused test keeps a second activation, such as a selection after a click, from
    // overwriting the text that Escape restores.
    if (!IsActive() || !IsInteractable() || m_focused) return;
    m_focused = true;
    m_textAtFocus = m_text;
}

void InputFieldBase::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared before the event, so a listener that deactivates the field again does not raise
    // onEndEdit twice.
    m_focused = false;
    auto keep = SharedFrom<InputFieldBase>();
    m_onEndEdit.Invoke(m_text);
}

void InputFieldBase::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    ActivateInputField();
}

void InputFieldBase::OnSelect(BaseEventData& eventData) {
    Selectable::OnSelect(eventData);
    ActivateInputField();
}

void InputFieldBase::OnDeselect(BaseEventData& eventData) {
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputFieldBase::Type(const std::string& typed) {
    auto keep = SharedFrom<InputFieldBase>();
    for (auto& cp : CodePoints(typed)) {
        // Tested for each character because a listener, or the submit below, can end the focus;
        // the rest of the input is then dropped.
        if (!m_focused) return;
        // Typing "\b3" after "12" first leaves "1" and then gives "13".
        if (cp == "\b") {
            auto cps = CodePoints(m_text);
            if (cps.empty()) continue;
            cps.pop_back();
            std::string shorter;
            for (auto& c : cps) shorter += c;
            Set(shorter, true);
        } else if ((cp == "\n" || cp == "\r") && m_lineType != LineType::MultiLineNewline) {
            // Submit comes before end of edit, and both carry the same text unless a listener
            // changes it.
            m_onSubmit.Invoke(m_text);
            DeactivateInputField();
        } else {
            // A carriage return is stored as a line feed, the one control character Accepts lets
            // through.
            std::string c = cp == "\r" ? "\n" : cp;
            if (Accepts(m_text, c)) Set(m_text + c, true);
        }
    }
}

void InputFieldBase::OnUpdateSelected(BaseEventData& eventData) {
    if (!m_focused) return;
    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Restored while still focused, so onValueChanged comes before onEndEdit. Text typed in
        // the same frame is ignored.
        Set(m_textAtFocus, true);
        DeactivateInputField();
        eventData.Use();
        return;
    }
    std::string typed = Input::inputString();
    if (!typed.empty()) Type(typed);
    eventData.Use();
}

void InputFieldBase::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputFieldBase::OnDisable() {
    m_focused = false;
    Selectable::OnDisable();
}

} // namespace engine

namespace engine {
namespace {

// A template because textComponent has a different type in each field. The text setter filters by
// limit, content type and line type, so its result depends on those already set.
template <class T>
void RegisterInputField(const char* name) {
    using B = InputFieldBase;
    ComponentRegistry::Register<T>(name, FieldTable<T>()
        .Include(SelectableFields())
        .Field("textComponent", &T::textComponent, &T::SetTextComponent)
        .template Field<std::shared_ptr<Graphic>>("placeholder", &B::placeholder, &B::SetPlaceholder)
        .Field("characterLimit", &B::characterLimit, &B::SetCharacterLimit)
        .Field("contentType", &B::contentType, &B::SetContentType)
        .Field("lineType", &B::lineType, &B::SetLineType)
        .Field("text", &B::text, &B::SetTextWithoutNotify)
        .Event("onValueChanged", [](auto& i) -> auto& { return i.onValueChanged(); })
        .Event("onEndEdit", [](auto& i) -> auto& { return i.onEndEdit(); })
        .Event("onSubmit", [](auto& i) -> auto& { return i.onSubmit(); }));
}

[[maybe_unused]] const bool kRegistered =
    (RegisterInputField<InputField>("InputField"), RegisterInputField<RichInputField>("RichInputField"), true);

} // namespace
} // namespace engine
