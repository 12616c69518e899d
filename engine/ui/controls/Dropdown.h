/*
 * Supplies the base class's caption hook with a Text: replacing the component redraws the caption
 * at once, and a component that is no longer alive is skipped.
 */
#pragma once
// The dropdown whose caption is a plain Text.
#include "engine/ui/Text.h"
#include "engine/ui/controls/DropdownBase.h"

namespace engine {

class Dropdown : public DropdownBase {
public:
    std::shared_ptr<Text> captionText() const { return m_captionText; }
    void SetCaptionText(std::shared_ptr<Text> text) {
        m_captionText = std::move(text);
        RefreshShownValue();
    }

protected:
    void ShowCaptionText(const std::string& text) override {
        if (engine::IsAlive(m_captionText)) m_captionText->SetText(text);
    }

private:
    std::shared_ptr<Text> m_captionText;
};

} // namespace engine
