/*
 * Holds a list of options, the chosen index and the open state of the list, and keeps the caption
 * in step with them. Index changes through the value setters or SelectOption go through Set, which
 * clamps, stores, refreshes the caption and then raises the event if asked. The shared field table
 * at the end serves both dropdown types.
 */
#include "engine/ui/controls/DropdownBase.h"

#include "engine/ui/Image.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/UIEventFields.h"
#include "engine/assets/Sprite.h"
#include "engine/ui/controls/Dropdown.h"
#include "engine/ui/controls/RichDropdown.h"

namespace engine {

// The caption is refreshed because the same index can now stand for another option; no event is
// raised.
void DropdownBase::SetOptions(std::vector<OptionData> options) {
    m_options = std::move(options);
    RefreshShownValue();
}

void DropdownBase::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) m_options.push_back({t, nullptr});
    RefreshShownValue();
}

// Appending leaves earlier indices valid. On an empty dropdown with index 0, adding "Low" and
// "High" makes the caption show "Low".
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
    // Must come before the clamp: with no options the upper bound would be -1, below the lower
    // bound, which std::clamp does not allow.
    if (m_options.empty()) return;
    // With three options, 7 becomes 2 and -4 becomes 0. The comparison follows the clamp, so
    // asking for 7 while 2 is chosen raises nothing.
    index = std::clamp(index, 0, static_cast<int>(m_options.size()) - 1);
    if (index == m_value) return;
    m_value = index;
    RefreshShownValue();
    if (notify) {
        // Holds the dropdown alive while listeners run; index and caption are already up to date
        // by then.
        auto keep = SharedFrom<DropdownBase>();
        m_onValueChanged.Invoke(m_value);
    }
}

void DropdownBase::RefreshShownValue() {
    // Null when the index has no option, which gives an empty caption and a disabled image. The
    // pointer is good only until m_options changes.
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

namespace engine {
namespace {

// The options as a list of {text, image} records.
void ReadOptions(DropdownBase& d, const TemplateValue& f) {
    TemplateValue list = f["options"];
    // No list in the template leaves the present options alone; otherwise the list replaces them
    // as a whole.
    if (list.IsNull()) return;
    std::vector<DropdownBase::OptionData> options;
    for (size_t i = 0; i < list.size(); ++i) {
        DropdownBase::OptionData o;
        list[i].Read("text", o.text);
        if (TemplateValue img = list[i]["image"]; img.IsPresent()) o.image = img.AsAsset<Sprite>();
        options.push_back(std::move(o));
    }
    d.SetOptions(std::move(options));
}

void WriteOptions(const DropdownBase& d, TemplateWriter& f) {
    // Started empty so that a dropdown without options still writes a list.
    f.SetEmptyList("options");
    for (auto& o : d.options())
        f.AppendRecord("options", [&](TemplateWriter& r) {
            r.Set("text", o.text);
            r.Set("image", o.image);
        });
}

// A template because captionText has a different type in each dropdown. The value setter clamps to
// the options and ignores an index while there are none, so options must be in place before value.
template <class T>
void RegisterDropdown(const char* name) {
    ComponentRegistry::Register<T>(name, FieldTable<T>()
        .Include(SelectableFields())
        .Field("captionText", &T::captionText, &T::SetCaptionText)
        .Field("captionImage", &DropdownBase::captionImage, &DropdownBase::SetCaptionImage)
        .Custom(ReadOptions, WriteOptions)
        .Field("value", &DropdownBase::value, &DropdownBase::SetValueWithoutNotify)
        .Event("onValueChanged", [](auto& d) -> auto& { return d.onValueChanged(); }));
}

[[maybe_unused]] const bool kRegistered =
    (RegisterDropdown<Dropdown>("Dropdown"), RegisterDropdown<RichDropdown>("RichDropdown"), true);

} // namespace
} // namespace engine
