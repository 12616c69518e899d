#pragma once
// The input field of the rich text component: its text is shown by a RichText.
#include "engine/ui/RichText.h"
#include "engine/ui/controls/InputFieldBase.h"

namespace engine {

class RichInputField : public InputFieldBase {
public:
    std::shared_ptr<RichText> textComponent() const { return m_textComponent; }
    void SetTextComponent(std::shared_ptr<RichText> text) {
        m_textComponent = std::move(text);
        UpdateLabel();
    }

protected:
    void ShowText(const std::string& shown) override {
        if (engine::IsAlive(m_textComponent)) m_textComponent->SetText(shown);
    }

private:
    std::shared_ptr<RichText> m_textComponent;
};

} // namespace engine
