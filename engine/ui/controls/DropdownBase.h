#pragma once
// A choice among options, shown by a caption (the chosen option's text and
// image). What the plain Dropdown and the RichDropdown share; they differ in
// the kind of text component that shows the caption.
//
// A left click opens the option list (IsExpanded); SelectOption(i) stands
// for a click on an item of the open list: it chooses the option and closes
// the list. The list is not built as scene objects. onValueChanged gets the
// new index on every change; the index is kept within the options.
#include "engine/ui/controls/Selectable.h"
#include "engine/ui/controls/UIEvent.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Image;
class Sprite;

class DropdownBase : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    const std::vector<OptionData>& options() const { return m_options; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& options);
    void ClearOptions();

    int value() const { return m_value; }
    void SetValue(int index) { Set(index, true); }
    void SetValueWithoutNotify(int index) { Set(index, false); }
    UIEvent<int>& onValueChanged() { return m_onValueChanged; }
    const UIEvent<int>& onValueChanged() const { return m_onValueChanged; }
    // Shows the chosen option in the caption.
    void RefreshShownValue();

    std::shared_ptr<Image> captionImage() const { return m_captionImage; }
    void SetCaptionImage(std::shared_ptr<Image> image);

    bool IsExpanded() const { return m_expanded; }
    void Show();
    void Hide();
    // A click on item `index` of the open list.
    void SelectOption(int index);

    void OnPointerClick(PointerEventData& eventData) override;

protected:
    virtual void ShowCaptionText(const std::string& text) = 0;
    void OnDisable() override;

private:
    void Set(int index, bool notify);

    std::vector<OptionData> m_options;
    int m_value = 0;
    UIEvent<int> m_onValueChanged;
    std::shared_ptr<Image> m_captionImage;
    bool m_expanded = false;
};

} // namespace engine
