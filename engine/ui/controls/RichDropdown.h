#pragma once
// The dropdown of the rich text component: its caption is a RichText.
#include "engine/ui/RichText.h"
#include "engine/ui/controls/DropdownBase.h"

namespace engine {

class RichDropdown : public DropdownBase {
public:
    std::shared_ptr<RichText> captionText() const { return m_captionText; }
    void SetCaptionText(std::shared_ptr<RichText> text) {
        m_captionText = std::move(text);
        RefreshShownValue();
    }

protected:
    void ShowCaptionText(const std::string& text) override {
        if (engine::IsAlive(m_captionText)) m_captionText->SetText(text);
    }

private:
    std::shared_ptr<RichText> m_captionText;
};

} // namespace engine
