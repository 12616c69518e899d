#pragma once
// The input field whose text is shown by a plain Text.
#include "engine/ui/Text.h"
#include "engine/ui/controls/InputFieldBase.h"

namespace engine {

class InputField : public InputFieldBase {
public:
    std::shared_ptr<Text> textComponent() const { return m_textComponent; }
    void SetTextComponent(std::shared_ptr<Text> text) {
        m_textComponent = std::move(text);
        UpdateLabel();
    }

protected:
    void ShowText(const std::string& shown) override {
        if (engine::IsAlive(m_textComponent)) m_textComponent->SetText(shown);
    }

private:
    std::shared_ptr<Text> m_textComponent;
};

} // namespace engine
