#pragma once
// An editable text line: what the plain InputField and the RichInputField
// share (they differ in the kind of text component that shows the text).
//
// A click (or selection) focuses the field; while focused and selected it
// takes the text typed each frame (Input::inputString): characters are
// inserted at the end if the content type allows them and the character
// limit (in code points; 0 for none) has room, "\b" deletes the last
// character, and a return inserts a line break (MultiLineNewline) or submits
// (onSubmit, then the field loses focus). Escape restores the text it had
// when it was focused and leaves. Losing focus raises onEndEdit. Every change
// of the text raises onValueChanged with the new text.
#include "engine/ui/controls/Selectable.h"
#include "engine/ui/controls/UIEvent.h"

#include <memory>
#include <string>

namespace engine {

class InputFieldBase : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
public:
    enum class ContentType { Standard = 0, IntegerNumber = 2, DecimalNumber = 3, Alphanumeric = 4, Password = 7 };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

    const std::string& text() const { return m_text; }
    // Characters the content type does not allow are dropped, and the text is
    // cut to the character limit.
    void SetText(const std::string& text) { Set(text, true); }
    void SetTextWithoutNotify(const std::string& text) { Set(text, false); }
    int characterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit);
    ContentType contentType() const { return m_contentType; }
    void SetContentType(ContentType t);
    LineType lineType() const { return m_lineType; }
    void SetLineType(LineType t) { m_lineType = t; }
    std::shared_ptr<Graphic> placeholder() const { return m_placeholder; }
    void SetPlaceholder(std::shared_ptr<Graphic> g);

    bool isFocused() const { return m_focused; }
    void ActivateInputField();
    void DeactivateInputField();

    UIEvent<std::string>& onValueChanged() { return m_onValueChanged; }
    const UIEvent<std::string>& onValueChanged() const { return m_onValueChanged; }
    UIEvent<std::string>& onEndEdit() { return m_onEndEdit; }
    const UIEvent<std::string>& onEndEdit() const { return m_onEndEdit; }
    UIEvent<std::string>& onSubmit() { return m_onSubmit; }
    const UIEvent<std::string>& onSubmit() const { return m_onSubmit; }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnUpdateSelected(BaseEventData& eventData) override;

protected:
    // Puts the shown text (masked for passwords) into the text component.
    virtual void ShowText(const std::string& shown) = 0;
    void OnEnable() override;
    void OnDisable() override;
    void UpdateLabel();

private:
    void Set(const std::string& text, bool notify);
    std::string Filter(const std::string& text) const;
    bool Accepts(const std::string& current, const std::string& codePoint) const;
    void Type(const std::string& typed);

    std::string m_text;
    std::string m_textAtFocus;
    int m_characterLimit = 0;
    ContentType m_contentType = ContentType::Standard;
    LineType m_lineType = LineType::SingleLine;
    std::shared_ptr<Graphic> m_placeholder;
    bool m_focused = false;
    UIEvent<std::string> m_onValueChanged;
    UIEvent<std::string> m_onEndEdit;
    UIEvent<std::string> m_onSubmit;
};

} // namespace engine
