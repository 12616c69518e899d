/*
 * Keeps an option list, a chosen index and an open flag, and redraws the caption whenever the list
 * or the index is set anew. A click only toggles the flag; SelectOption goes through Set, which
 * clamps, stores, redraws and then notifies, so listeners see the finished state.
 */
#include "engine/ui/controls/DropdownBase.h"

#include "engine/ui/Image.h"

#include <algorithm>

namespace engine {

void DropdownBase::SetOptions(std::vector<OptionData> options) {
    m_options = std::move(options);
    RefreshShownValue();
}

void DropdownBase::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) m_options.push_back({t, nullptr});
    RefreshShownValue();
}

void DropdownBase::AddOptions(const std::vector<OptionData>& options) {
    m_options.insert(m_options.end(), options.begin(), options.end());
    RefreshShownValue();
}

void DropdownBase::ClearOptions() {
    m_options.clear();
    m_value = 0;
    RefreshShownValue();
}

void DropdownBase::Set(int index, bool notify) {
    if (m_options.empty()) return;
    // With three options, 7 becomes 2 and -1 becomes 0. The empty list must return first, as clamp
    // needs an upper bound of at least 0.
    index = std::clamp(index, 0, static_cast<int>(m_options.size()) - 1);
    if (index == m_value) return;
    m_value = index;
    RefreshShownValue();
    if (notify) {
        // A listener may destroy the dropdown, so this reference holds it until Invoke returns.
        auto keep = SharedFrom<DropdownBase>();
        m_onValueChanged.Invoke(m_value);
    }
}

void DropdownBase::RefreshShownValue() {
    // An index outside the list, such as 0 with no options, gives null: the text is then emptied
    // and the image disabled.
    const OptionData* shown = m_value >= 0 && m_value < static_cast<int>(m_options.size()) ? &m_options[m_value] : nullptr;
    ShowCaptionText(shown ? shown->text : std::string());
    if (engine::IsAlive(m_captionImage)) {
        m_captionImage->SetSprite(shown ? shown->image : nullptr);
        m_captionImage->SetEnabled(shown && shown->image);
    }
}

void DropdownBase::SetCaptionImage(std::shared_ptr<Image> image) {
    m_captionImage = std::move(image);
    RefreshShownValue();
}

void DropdownBase::Show() {
    if (!IsActive() || !IsInteractable()) return;
    m_expanded = true;
}

void DropdownBase::Hide() { m_expanded = false; }

void DropdownBase::SelectOption(int index) {
    if (!m_expanded) return;
    SetValue(index);
    Hide();
}

void DropdownBase::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    if (m_expanded) Hide();
    else Show();
}

void DropdownBase::OnDisable() {
    m_expanded = false;
    Selectable::OnDisable();
}

} // namespace engine
