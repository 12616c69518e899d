/*
 * Connects the engine's UI, animation and audio components to the ComponentRegistry by giving it a
 * name per type and, where the type has saved fields, two lambdas: a reader that applies a
 * TemplateValue to a live component through its setters, and a writer that puts the component's
 * state into a TemplateWriter. Helper functions hold the fields that several types share, and
 * function templates register types that differ in little but their class.
 * RegisterUIComponentTypes runs the group functions once, and a namespace-scope constant calls it
 * during initialization. A reader and its writer must agree on their keys, and the order of a
 * reader's calls matters.
 */
#include "engine/ui/UIComponentTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SkeletonData.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TransformFields.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/Dropdown.h"
#include "engine/ui/controls/InputField.h"
#include "engine/ui/controls/RichDropdown.h"
#include "engine/ui/controls/RichInputField.h"
#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/controls/Scrollbar.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"
#include "engine/ui/controls/UIEventFields.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"
#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/layout/LayoutElement.h"

#include <nlohmann/json.hpp>

namespace engine {

using R = ComponentRegistry;

// ---- shared fields ----

void ReadGraphicFields(Graphic& g, const TemplateValue& f) {
    // Going through the setters, rather than writing members, lets a setter do whatever else it
    // does when its value changes. Image, RawImage, the text types and SkeletonGraphic call this
    // before they read fields of their own.
    ReadField<Color>(f, "color", g, &Graphic::SetColor);
    ReadField<bool>(f, "raycastTarget", g, &Graphic::SetRaycastTarget);
}

// Counterpart of ReadGraphicFields. It puts the two keys straight into the caller's record, with
// no nested record around them, so a graphic type must not use "color" or "raycastTarget" for a
// field of its own.
void WriteGraphicFields(const Graphic& g, TemplateWriter& f) {
    f.Set("color", g.color());
    f.Set("raycastTarget", g.raycastTarget());
}

// Runs first in the readers of Button, Toggle, Slider, Scrollbar, the dropdowns and the input
// fields, so the common state is in place before a control's own value is applied.
void ReadSelectableFields(Selectable& s, const TemplateValue& f) {
    ReadField<bool>(f, "interactable", s, &Selectable::SetInteractable);
    ReadEnumField<Selectable::Transition>(f, "transition", s, &Selectable::SetTransition);
    if (TemplateValue c = f["colors"]; !c.IsNull()) {
        // Starts from the control's current block, so a member that Read does not fill goes back
        // unchanged. If Read stores nothing but a fadeDuration of 0.2, the five colors and the
        // multiplier stay as they were.
        ColorBlock b = s.colors();
        c.Read("normalColor", b.normalColor);
        c.Read("highlightedColor", b.highlightedColor);
        c.Read("pressedColor", b.pressedColor);
        c.Read("selectedColor", b.selectedColor);
        c.Read("disabledColor", b.disabledColor);
        c.Read("colorMultiplier", b.colorMultiplier);
        c.Read("fadeDuration", b.fadeDuration);
        // The finished block goes in with one call, so the control sees the whole change at once
        // and not seven half-updated blocks.
        s.SetColors(b);
    }
    // The reference is asked for as the base type Graphic, so the target may be an Image, a
    // RawImage or a text component alike.
    ReadComponentField<Graphic>(f, "targetGraphic", s, &Selectable::SetTargetGraphic);
}

void WriteSelectableFields(const Selectable& s, TemplateWriter& f) {
    f.Set("interactable", s.interactable());
    // The enumerator's integer is what gets saved, here and for the other enum fields below.
    // Renumbering an enum would change the meaning of templates already saved, so a new enumerator
    // needs a number not yet used.
    f.Set("transition", static_cast<int>(s.transition()));
    // Unlike the other control fields, the colors sit in a nested record under one key. The member
    // names in it must match those ReadSelectableFields asks of f["colors"].
    f.SetRecord("colors", [&](TemplateWriter& c) {
        const ColorBlock& b = s.colors();
        c.Set("normalColor", b.normalColor);
        c.Set("highlightedColor", b.highlightedColor);
        c.Set("pressedColor", b.pressedColor);
        c.Set("selectedColor", b.selectedColor);
        c.Set("disabledColor", b.disabledColor);
        c.Set("colorMultiplier", b.colorMultiplier);
        c.Set("fadeDuration", b.fadeDuration);
    });
    f.Set("targetGraphic", s.targetGraphic());
}

namespace {

// ---- rectangles and canvases ----

void RegisterRectsAndCanvases() {
    // The pattern for the registrations below: the registered name, then the reader, then the
    // writer. A field added to one lambda has to be added to the other under the same key, or its
    // value is saved and not restored, or looked for and not found.
    R::Register<RectTransform>(
        "RectTransform",
        [](RectTransform& t, const TemplateValue& f) {
            // The general transform fields go first, so that where they and the rectangle's fields
            // affect the same state, the rectangle's fields have the last word.
            ReadTransformFields(t, f);
            ReadField<Vector2>(f, "anchorMin", t, &RectTransform::SetAnchorMin);
            ReadField<Vector2>(f, "anchorMax", t, &RectTransform::SetAnchorMax);
            ReadField<Vector2>(f, "pivot", t, &RectTransform::SetPivot);
            ReadField<Vector2>(f, "sizeDelta", t, &RectTransform::SetSizeDelta);
            // Applied last, when the anchors, pivot and size it is relative to already have their
            // saved values.
            ReadField<Vector2>(f, "anchoredPosition", t, &RectTransform::SetAnchoredPosition);
        },
        [](const RectTransform& t, TemplateWriter& f) {
            WriteTransformFields(t, f);
            f.Set("anchorMin", t.anchorMin());
            f.Set("anchorMax", t.anchorMax());
            f.Set("pivot", t.pivot());
            f.Set("sizeDelta", t.sizeDelta());
            f.Set("anchoredPosition", t.anchoredPosition());
        });
    R::Register<Canvas>(
        "Canvas",
        [](Canvas& c, const TemplateValue& f) {
            ReadEnumField<RenderMode>(f, "renderMode", c, &Canvas::SetRenderMode);
            ReadField<std::string>(f, "sortingLayerName", c, &Canvas::SetSortingLayerName);
            ReadField<int>(f, "sortingOrder", c, &Canvas::SetSortingOrder);
            ReadField<bool>(f, "overrideSorting", c, &Canvas::SetOverrideSorting);
            // CanvasScaler has fields with this name and the next one too. The two components save
            // them separately, each through its own setters and accessors, so a change to one
            // table does not carry over to the other.
            ReadField<float>(f, "scaleFactor", c, &Canvas::SetScaleFactor);
            ReadField<float>(f, "referencePixelsPerUnit", c, &Canvas::SetReferencePixelsPerUnit);
        },
        [](const Canvas& c, TemplateWriter& f) {
            f.Set("renderMode", static_cast<int>(c.renderMode()));
            f.Set("sortingLayerName", c.sortingLayerName());
            f.Set("sortingOrder", c.sortingOrder());
            f.Set("overrideSorting", c.overrideSorting());
            f.Set("scaleFactor", c.scaleFactor());
            f.Set("referencePixelsPerUnit", c.referencePixelsPerUnit());
        });
    R::Register<CanvasScaler>(
        "CanvasScaler",
        [](CanvasScaler& s, const TemplateValue& f) {
            ReadEnumField<CanvasScaler::ScaleMode>(f, "uiScaleMode", s, &CanvasScaler::SetUiScaleMode);
            ReadField<Vector2>(f, "referenceResolution", s, &CanvasScaler::SetReferenceResolution);
            ReadEnumField<CanvasScaler::ScreenMatchMode>(f, "screenMatchMode", s, &CanvasScaler::SetScreenMatchMode);
            ReadField<float>(f, "matchWidthOrHeight", s, &CanvasScaler::SetMatchWidthOrHeight);
            ReadField<float>(f, "scaleFactor", s, &CanvasScaler::SetScaleFactor);
            ReadField<float>(f, "referencePixelsPerUnit", s, &CanvasScaler::SetReferencePixelsPerUnit);
        },
        [](const CanvasScaler& s, TemplateWriter& f) {
            // The fields are written whatever the scale mode is, so the settings of a mode not in
            // use survive saving and are there again when the mode is switched after loading.
            f.Set("uiScaleMode", static_cast<int>(s.uiScaleMode()));
            f.Set("referenceResolution", s.referenceResolution());
            f.Set("screenMatchMode", static_cast<int>(s.screenMatchMode()));
            f.Set("matchWidthOrHeight", s.matchWidthOrHeight());
            f.Set("scaleFactor", s.scaleFactor());
            f.Set("referencePixelsPerUnit", s.referencePixelsPerUnit());
        });
    R::Register<CanvasGroup>(
        "CanvasGroup",
        [](CanvasGroup& g, const TemplateValue& f) {
            ReadField<float>(f, "alpha", g, &CanvasGroup::SetAlpha);
            // A group's flag of its own, stored apart from the "interactable" that a control saves
            // through WriteSelectableFields.
            ReadField<bool>(f, "interactable", g, &CanvasGroup::SetInteractable);
            ReadField<bool>(f, "blocksRaycasts", g, &CanvasGroup::SetBlocksRaycasts);
            ReadField<bool>(f, "ignoreParentGroups", g, &CanvasGroup::SetIgnoreParentGroups);
        },
        [](const CanvasGroup& g, TemplateWriter& f) {
            f.Set("alpha", g.alpha());
            f.Set("interactable", g.interactable());
            f.Set("blocksRaycasts", g.blocksRaycasts());
            f.Set("ignoreParentGroups", g.ignoreParentGroups());
        });
    // This type and RectMask2D are registered by name alone, with no reader or writer, so a
    // template records that the component is there and none of its settings. A setting that should
    // be saved needs the pair of lambdas, as Mask has.
    R::Register<GraphicRaycaster>("GraphicRaycaster");
    R::Register<RectMask2D>("RectMask2D");
    R::Register<Mask>(
        "Mask", [](Mask& m, const TemplateValue& f) { ReadField<bool>(f, "showMaskGraphic", m, &Mask::SetShowMaskGraphic); },
        [](const Mask& m, TemplateWriter& f) { f.Set("showMaskGraphic", m.showMaskGraphic()); });
    // These four settings are all that a template keeps of a camera. Other camera state has to be
    // set up by whoever creates the object from the template.
    R::Register<Camera>(
        "Camera",
        [](Camera& c, const TemplateValue& f) {
            ReadField<bool>(f, "orthographic", c, &Camera::SetOrthographic);
            ReadField<float>(f, "orthographicSize", c, &Camera::SetOrthographicSize);
            ReadField<float>(f, "depth", c, &Camera::SetDepth);
            ReadField<Color>(f, "backgroundColor", c, &Camera::SetBackgroundColor);
        },
        [](const Camera& c, TemplateWriter& f) {
            f.Set("orthographic", c.orthographic());
            f.Set("orthographicSize", c.orthographicSize());
            f.Set("depth", c.depth());
            f.Set("backgroundColor", c.backgroundColor());
        });
    R::Register<EventSystem>(
        "EventSystem",
        [](EventSystem& e, const TemplateValue& f) { ReadField<int>(f, "pixelDragThreshold", e, &EventSystem::SetPixelDragThreshold); },
        [](const EventSystem& e, TemplateWriter& f) { f.Set("pixelDragThreshold", e.pixelDragThreshold()); });
}

// ---- graphics ----

template <class T>
void RegisterText(const char* name) {
    // One body serves both text types. It needs T to derive from TextGraphic, whose setters it
    // names, and to convert to Graphic for the shared fields. A field added here is saved for Text
    // and RichText at once.
    R::Register<T>(
        name,
        [](T& t, const TemplateValue& f) {
            ReadGraphicFields(t, f);
            ReadField<std::string>(f, "text", t, &TextGraphic::SetText);
            ReadField<float>(f, "fontSize", t, &TextGraphic::SetFontSize);
            ReadField<float>(f, "lineSpacing", t, &TextGraphic::SetLineSpacing);
            ReadEnumField<TextAnchor>(f, "alignment", t, &TextGraphic::SetAlignment);
            ReadField<bool>(f, "wordWrap", t, &TextGraphic::SetWordWrap);
            // This is a flag that both text types carry. It is separate from the component type
            // RichText, so a plain Text saves it as well.
            ReadField<bool>(f, "richText", t, &TextGraphic::SetRichText);
        },
        [](const T& t, TemplateWriter& f) {
            WriteGraphicFields(t, f);
            f.Set("text", t.text());
            f.Set("fontSize", t.fontSize());
            f.Set("lineSpacing", t.lineSpacing());
            f.Set("alignment", static_cast<int>(t.alignment()));
            f.Set("wordWrap", t.wordWrap());
            f.Set("richText", t.richText());
        });
}

void RegisterGraphics() {
    R::Register<Image>(
        "Image",
        [](Image& i, const TemplateValue& f) {
            ReadGraphicFields(i, f);
            // The sprite is an asset reference, not data held in the template, so it goes through
            // ReadAssetField. References to other components, such as a slider's handle, go
            // through ReadComponentField instead.
            ReadAssetField<Sprite>(f, "sprite", i, &Image::SetSprite);
            ReadEnumField<Image::Type>(f, "type", i, &Image::SetType);
            ReadEnumField<Image::FillMethod>(f, "fillMethod", i, &Image::SetFillMethod);
            ReadField<float>(f, "fillAmount", i, &Image::SetFillAmount);
            ReadField<bool>(f, "preserveAspect", i, &Image::SetPreserveAspect);
        },
        [](const Image& i, TemplateWriter& f) {
            WriteGraphicFields(i, f);
            f.Set("sprite", i.sprite());
            f.Set("type", static_cast<int>(i.type()));
            // The fill settings are saved for every image type, not just for a filled one, so they
            // are kept while the image is drawn in another way.
            f.Set("fillMethod", static_cast<int>(i.fillMethod()));
            f.Set("fillAmount", i.fillAmount());
            f.Set("preserveAspect", i.preserveAspect());
        });
    R::Register<RawImage>(
        "RawImage",
        [](RawImage& i, const TemplateValue& f) {
            ReadGraphicFields(i, f);
            ReadAssetField<Texture2D>(f, "texture", i, &RawImage::SetTexture);
            ReadField<Rect>(f, "uvRect", i, &RawImage::SetUvRect);
        },
        [](const RawImage& i, TemplateWriter& f) {
            WriteGraphicFields(i, f);
            f.Set("texture", i.texture());
            f.Set("uvRect", i.uvRect());
        });
    // The name passed here is the one the type is registered under, so it is part of the saved
    // format and should not follow a rename of the C++ class.
    RegisterText<Text>("Text");
    RegisterText<RichText>("RichText");
}

// ---- layout ----

template <class T>
void RegisterLinearGroup(const char* name) {
    // Shared by the vertical and the horizontal group. T must derive from
    // HorizontalOrVerticalLayoutGroup, and the childAlignment setter comes from LayoutGroup, so a
    // field added here is saved for both directions.
    R::Register<T>(
        name,
        [](T& g, const TemplateValue& f) {
            if (TemplateValue p = f["padding"]; !p.IsNull()) {
                // Works on a copy of the current padding and hands it back whole. If Read stores
                // only left = 8 over a padding of 4 on all sides, SetPadding receives left 8 and
                // right, top and bottom 4. A null record skips the block and leaves the padding
                // alone.
                RectOffset o = g.padding();
                p.Read("left", o.left);
                p.Read("right", o.right);
                p.Read("top", o.top);
                p.Read("bottom", o.bottom);
                g.SetPadding(o);
            }
            ReadEnumField<TextAnchor>(f, "childAlignment", g, &LayoutGroup::SetChildAlignment);
            ReadField<float>(f, "spacing", g, &HorizontalOrVerticalLayoutGroup::SetSpacing);
            ReadField<bool>(f, "childForceExpandWidth", g, &HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth);
            ReadField<bool>(f, "childForceExpandHeight", g, &HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight);
            ReadField<bool>(f, "childControlWidth", g, &HorizontalOrVerticalLayoutGroup::SetChildControlWidth);
            ReadField<bool>(f, "childControlHeight", g, &HorizontalOrVerticalLayoutGroup::SetChildControlHeight);
            ReadField<bool>(f, "childScaleWidth", g, &HorizontalOrVerticalLayoutGroup::SetChildScaleWidth);
            ReadField<bool>(f, "childScaleHeight", g, &HorizontalOrVerticalLayoutGroup::SetChildScaleHeight);
            ReadField<bool>(f, "reverseArrangement", g, &HorizontalOrVerticalLayoutGroup::SetReverseArrangement);
        },
        [](const T& g, TemplateWriter& f) {
            // Written as a nested record, since the reader looks for the four sides under
            // "padding" and not beside the group's other keys.
            f.SetRecord("padding", [&](TemplateWriter& p) {
                p.Set("left", g.padding().left);
                p.Set("right", g.padding().right);
                p.Set("top", g.padding().top);
                p.Set("bottom", g.padding().bottom);
            });
            f.Set("childAlignment", static_cast<int>(g.childAlignment()));
            f.Set("spacing", g.spacing());
            f.Set("childForceExpandWidth", g.childForceExpandWidth());
            f.Set("childForceExpandHeight", g.childForceExpandHeight());
            f.Set("childControlWidth", g.childControlWidth());
            f.Set("childControlHeight", g.childControlHeight());
            f.Set("childScaleWidth", g.childScaleWidth());
            f.Set("childScaleHeight", g.childScaleHeight());
            f.Set("reverseArrangement", g.reverseArrangement());
        });
}

void RegisterLayout() {
    R::Register<LayoutElement>(
        "LayoutElement",
        [](LayoutElement& e, const TemplateValue& f) {
            ReadField<bool>(f, "ignoreLayout", e, &LayoutElement::SetIgnoreLayout);
            ReadField<float>(f, "minWidth", e, &LayoutElement::SetMinWidth);
            ReadField<float>(f, "minHeight", e, &LayoutElement::SetMinHeight);
            ReadField<float>(f, "preferredWidth", e, &LayoutElement::SetPreferredWidth);
            ReadField<float>(f, "preferredHeight", e, &LayoutElement::SetPreferredHeight);
            ReadField<float>(f, "flexibleWidth", e, &LayoutElement::SetFlexibleWidth);
            ReadField<float>(f, "flexibleHeight", e, &LayoutElement::SetFlexibleHeight);
            // An int, where the sizes above are floats. The template argument sets the type the
            // value is read as, so it has to fit the setter's parameter.
            ReadField<int>(f, "layoutPriority", e, &LayoutElement::SetLayoutPriority);
        },
        [](const LayoutElement& e, TemplateWriter& f) {
            f.Set("ignoreLayout", e.ignoreLayout());
            f.Set("minWidth", e.minWidth());
            f.Set("minHeight", e.minHeight());
            f.Set("preferredWidth", e.preferredWidth());
            f.Set("preferredHeight", e.preferredHeight());
            f.Set("flexibleWidth", e.flexibleWidth());
            f.Set("flexibleHeight", e.flexibleHeight());
            f.Set("layoutPriority", e.layoutPriority());
        });
    RegisterLinearGroup<VerticalLayoutGroup>("VerticalLayoutGroup");
    RegisterLinearGroup<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    R::Register<ContentSizeFitter>(
        "ContentSizeFitter",
        [](ContentSizeFitter& c, const TemplateValue& f) {
            // Both axes use the same FitMode enum and are saved apart, so one axis can fit its
            // content while the other does not.
            ReadEnumField<ContentSizeFitter::FitMode>(f, "horizontalFit", c, &ContentSizeFitter::SetHorizontalFit);
            ReadEnumField<ContentSizeFitter::FitMode>(f, "verticalFit", c, &ContentSizeFitter::SetVerticalFit);
        },
        [](const ContentSizeFitter& c, TemplateWriter& f) {
            f.Set("horizontalFit", static_cast<int>(c.horizontalFit()));
            f.Set("verticalFit", static_cast<int>(c.verticalFit()));
        });
}

// ---- controls ----

template <class T, class TextT>
void RegisterDropdown(const char* name) {
    // T is the dropdown class and TextT the text component its caption uses. Members that do not
    // depend on the text type are named through DropdownBase, the rest through T.
    R::Register<T>(
        name,
        [](T& d, const TemplateValue& f) {
            ReadSelectableFields(d, f);
            // The cast spells out the signature wanted, taking a shared_ptr to TextT. It picks
            // that one if SetCaptionText has several overloads, whose plain address would be
            // ambiguous to ReadComponentField.
            ReadComponentField<TextT>(f, "captionText", d, static_cast<void (T::*)(std::shared_ptr<TextT>)>(&T::SetCaptionText));
            ReadComponentField<Image>(f, "captionImage", d, &DropdownBase::SetCaptionImage);
            if (TemplateValue list = f["options"]; !list.IsNull()) {
                // The saved list replaces the current options as a whole and is not merged with
                // them. An empty list runs the loop zero times and clears the options, while a
                // null one skips this block and keeps them.
                std::vector<DropdownBase::OptionData> options;
                for (size_t i = 0; i < list.size(); ++i) {
                    DropdownBase::OptionData o;
                    list[i].Read("text", o.text);
                    // An option need not have an image. When the key is not present, o.image keeps
                    // its default and no asset is asked for.
                    if (TemplateValue img = list[i]["image"]; img.IsPresent()) o.image = img.template AsAsset<Sprite>();
                    options.push_back(std::move(o));
                }
                d.SetOptions(std::move(options));
            }
            // The value selects one of the options, so it is read after them. With three saved
            // options and a value of 2, the list of three is in place before 2 is set; the other
            // way round, 2 would meet the old list.
            ReadField<int>(f, "value", d, &DropdownBase::SetValueWithoutNotify);
            ReadEventField(f, "onValueChanged", d.onValueChanged());
        },
        [](const T& d, TemplateWriter& f) {
            WriteSelectableFields(d, f);
            f.Set("captionText", d.captionText());
            f.Set("captionImage", d.captionImage());
            // Puts an empty array there first, so a dropdown without options is saved as [] and
            // not left out. The reader then sees a list of size 0 and clears the options.
            f.SetRaw("options", nlohmann::ordered_json::array());
            for (auto& o : d.options())
                f.AppendRecord("options", [&](TemplateWriter& r) {
                    r.Set("text", o.text);
                    r.Set("image", o.image);
                });
            f.Set("value", d.value());
            WriteEventField(f, "onValueChanged", d.onValueChanged());
        });
}

template <class T, class TextT>
void RegisterInputField(const char* name) {
    // Serves InputField and RichInputField, which differ in the text component they display with.
    // TextT appears just in the "textComponent" reference; the limits, types, text and events are
    // handled the same way for both.
    R::Register<T>(
        name,
        [](T& i, const TemplateValue& f) {
            ReadSelectableFields(i, f);
            ReadComponentField<TextT>(f, "textComponent", i, &T::SetTextComponent);
            // Asked for as Graphic and not as TextT, so a placeholder may also be a picture.
            ReadComponentField<Graphic>(f, "placeholder", i, &InputFieldBase::SetPlaceholder);
            ReadField<int>(f, "characterLimit", i, &InputFieldBase::SetCharacterLimit);
            ReadEnumField<InputFieldBase::ContentType>(f, "contentType", i, &InputFieldBase::SetContentType);
            ReadEnumField<InputFieldBase::LineType>(f, "lineType", i, &InputFieldBase::SetLineType);
            // Follows the character limit, content type and line type, so the text is set under
            // the saved rules and not under those the field had before.
            ReadField<std::string>(f, "text", i, &InputFieldBase::SetTextWithoutNotify);
            ReadEventField(f, "onValueChanged", i.onValueChanged());
            ReadEventField(f, "onEndEdit", i.onEndEdit());
            ReadEventField(f, "onSubmit", i.onSubmit());
        },
        [](const T& i, TemplateWriter& f) {
            WriteSelectableFields(i, f);
            f.Set("textComponent", i.textComponent());
            f.Set("placeholder", i.placeholder());
            f.Set("characterLimit", i.characterLimit());
            f.Set("contentType", static_cast<int>(i.contentType()));
            f.Set("lineType", static_cast<int>(i.lineType()));
            f.Set("text", i.text());
            WriteEventField(f, "onValueChanged", i.onValueChanged());
            WriteEventField(f, "onEndEdit", i.onEndEdit());
            WriteEventField(f, "onSubmit", i.onSubmit());
        });
}

void RegisterControls() {
    // A button has no value to restore, so after the common control fields its click listeners are
    // all there is to read.
    R::Register<Button>(
        "Button",
        [](Button& b, const TemplateValue& f) {
            ReadSelectableFields(b, f);
            ReadEventField(f, "onClick", b.onClick());
        },
        [](const Button& b, TemplateWriter& f) {
            WriteSelectableFields(b, f);
            WriteEventField(f, "onClick", b.onClick());
        });
    R::Register<Toggle>(
        "Toggle",
        [](Toggle& t, const TemplateValue& f) {
            ReadSelectableFields(t, f);
            ReadComponentField<Graphic>(f, "graphic", t, &Toggle::SetGraphic);
            // The group is set before isOn, so the toggle already belongs to its saved group when
            // its state is applied.
            ReadComponentField<ToggleGroup>(f, "group", t, &Toggle::SetGroup);
            ReadField<bool>(f, "isOn", t, &Toggle::SetIsOnWithoutNotify);
            ReadEventField(f, "onValueChanged", t.onValueChanged());
        },
        [](const Toggle& t, TemplateWriter& f) {
            WriteSelectableFields(t, f);
            f.Set("graphic", t.graphic());
            f.Set("group", t.group());
            f.Set("isOn", t.isOn());
            WriteEventField(f, "onValueChanged", t.onValueChanged());
        });
    // The group saves its own rule and no list of toggles. Membership is saved from the other
    // side, in each Toggle's "group" field.
    R::Register<ToggleGroup>(
        "ToggleGroup",
        [](ToggleGroup& g, const TemplateValue& f) { ReadField<bool>(f, "allowSwitchOff", g, &ToggleGroup::SetAllowSwitchOff); },
        [](const ToggleGroup& g, TemplateWriter& f) { f.Set("allowSwitchOff", g.allowSwitchOff()); });
    R::Register<Slider>(
        "Slider",
        [](Slider& s, const TemplateValue& f) {
            ReadSelectableFields(s, f);
            ReadComponentField<RectTransform>(f, "fillRect", s, &Slider::SetFillRect);
            ReadComponentField<RectTransform>(f, "handleRect", s, &Slider::SetHandleRect);
            ReadEnumField<Slider::Direction>(f, "direction", s, &Slider::SetDirection);
            // The range and wholeNumbers come before the value, so any limiting or rounding in the
            // value's setter uses the saved settings. For a slider saved with 10, 50 and a value
            // of 30, the calls set 10, then 50, then wholeNumbers, and 30 last.
            ReadField<float>(f, "minValue", s, &Slider::SetMinValue);
            ReadField<float>(f, "maxValue", s, &Slider::SetMaxValue);
            ReadField<bool>(f, "wholeNumbers", s, &Slider::SetWholeNumbers);
            ReadField<float>(f, "value", s, &Slider::SetValueWithoutNotify);
            ReadEventField(f, "onValueChanged", s.onValueChanged());
        },
        [](const Slider& s, TemplateWriter& f) {
            WriteSelectableFields(s, f);
            f.Set("fillRect", s.fillRect());
            f.Set("handleRect", s.handleRect());
            f.Set("direction", static_cast<int>(s.direction()));
            f.Set("minValue", s.minValue());
            f.Set("maxValue", s.maxValue());
            f.Set("wholeNumbers", s.wholeNumbers());
            f.Set("value", s.value());
            WriteEventField(f, "onValueChanged", s.onValueChanged());
        });
    R::Register<Scrollbar>(
        "Scrollbar",
        [](Scrollbar& s, const TemplateValue& f) {
            ReadSelectableFields(s, f);
            ReadComponentField<RectTransform>(f, "handleRect", s, &Scrollbar::SetHandleRect);
            ReadEnumField<Scrollbar::Direction>(f, "direction", s, &Scrollbar::SetDirection);
            // Size and number of steps go in before the value for the same reason as a slider's
            // range: the value should be applied to a bar that already has its saved shape.
            ReadField<float>(f, "size", s, &Scrollbar::SetSize);
            ReadField<int>(f, "numberOfSteps", s, &Scrollbar::SetNumberOfSteps);
            ReadField<float>(f, "value", s, &Scrollbar::SetValueWithoutNotify);
            ReadEventField(f, "onValueChanged", s.onValueChanged());
        },
        [](const Scrollbar& s, TemplateWriter& f) {
            WriteSelectableFields(s, f);
            f.Set("handleRect", s.handleRect());
            f.Set("direction", static_cast<int>(s.direction()));
            f.Set("size", s.size());
            f.Set("numberOfSteps", s.numberOfSteps());
            f.Set("value", s.value());
            WriteEventField(f, "onValueChanged", s.onValueChanged());
        });
    // The second argument has to be the text type the control's caption setter takes, so Dropdown
    // goes with Text and RichDropdown with RichText. The input fields below are paired in the same
    // way.
    RegisterDropdown<Dropdown, Text>("Dropdown");
    RegisterDropdown<RichDropdown, RichText>("RichDropdown");
    RegisterInputField<InputField, Text>("InputField");
    RegisterInputField<RichInputField, RichText>("RichInputField");
    R::Register<ScrollRect>(
        "ScrollRect",
        [](ScrollRect& s, const TemplateValue& f) {
            // A scroll rectangle does not use the shared control fields, so no colors, transition
            // or target graphic are saved for it. The writer also has no key for a scroll
            // position.
            ReadComponentField<RectTransform>(f, "content", s, &ScrollRect::SetContent);
            ReadComponentField<RectTransform>(f, "viewport", s, &ScrollRect::SetViewport);
            ReadField<bool>(f, "horizontal", s, &ScrollRect::SetHorizontal);
            ReadField<bool>(f, "vertical", s, &ScrollRect::SetVertical);
            ReadEnumField<ScrollRect::MovementType>(f, "movementType", s, &ScrollRect::SetMovementType);
            ReadField<float>(f, "elasticity", s, &ScrollRect::SetElasticity);
            ReadField<bool>(f, "inertia", s, &ScrollRect::SetInertia);
            ReadField<float>(f, "decelerationRate", s, &ScrollRect::SetDecelerationRate);
            ReadField<float>(f, "scrollSensitivity", s, &ScrollRect::SetScrollSensitivity);
            // The bars are references to separate Scrollbar components, which save their own size,
            // steps and value.
            ReadComponentField<Scrollbar>(f, "horizontalScrollbar", s, &ScrollRect::SetHorizontalScrollbar);
            ReadComponentField<Scrollbar>(f, "verticalScrollbar", s, &ScrollRect::SetVerticalScrollbar);
            ReadEventField(f, "onValueChanged", s.onValueChanged());
        },
        [](const ScrollRect& s, TemplateWriter& f) {
            f.Set("content", s.content());
            f.Set("viewport", s.viewport());
            f.Set("horizontal", s.horizontal());
            f.Set("vertical", s.vertical());
            f.Set("movementType", static_cast<int>(s.movementType()));
            f.Set("elasticity", s.elasticity());
            f.Set("inertia", s.inertia());
            f.Set("decelerationRate", s.decelerationRate());
            f.Set("scrollSensitivity", s.scrollSensitivity());
            f.Set("horizontalScrollbar", s.horizontalScrollbar());
            f.Set("verticalScrollbar", s.verticalScrollbar());
            WriteEventField(f, "onValueChanged", s.onValueChanged());
        });
}

// ---- animation and audio ----

template <class T>
void ReadSkeletonFields(T& s, const TemplateValue& f) {
    // The asset is set before the animation name, so the name is applied with the saved skeleton
    // data already in place.
    ReadAssetField<SkeletonData>(f, "skeletonDataAsset", s, &T::SetSkeletonDataAsset);
    // This field and the two after it belong to the SkeletonState that state() gives access to,
    // not to the component. state() has to return a reference to the component's own state, since
    // changes made to a copy would be lost.
    ReadField<std::string>(f, "startingAnimation", s.state(), &SkeletonState::SetStartingAnimation);
    ReadField<bool>(f, "startingLoop", s.state(), &SkeletonState::SetStartingLoop);
    ReadField<float>(f, "timeScale", s.state(), &SkeletonState::SetTimeScale);
}

template <class T>
void WriteSkeletonFields(const T& s, TemplateWriter& f) {
    // The keys are flat although three of the values come from the state object, which matches how
    // ReadSkeletonFields looks them up.
    f.Set("skeletonDataAsset", s.skeletonDataAsset());
    f.Set("startingAnimation", s.state().startingAnimation());
    f.Set("startingLoop", s.state().startingLoop());
    f.Set("timeScale", s.state().timeScale());
}

void RegisterAnimationAndAudio() {
    R::Register<Animator>(
        "Animator",
        [](Animator& a, const TemplateValue& f) {
            // Three cases are kept apart. With no "controller" key the animator keeps the
            // controller it has, a saved null removes it, and a record replaces it with a new one.
            if (TemplateValue c = f["controller"]; c.IsPresent()) {
                if (c.IsNull()) {
                    a.SetRuntimeAnimatorController(nullptr);
                } else {
                    std::string name;
                    c.Read("name", name);
                    std::vector<AnimationClip> clips;
                    TemplateValue list = c["clips"];
                    // Clips are added in saved order, and a clip here is just a name and a length.
                    // An empty list gives a controller without clips.
                    for (size_t i = 0; i < list.size(); ++i) {
                        AnimationClip clip;
                        clip.name = list[i]["name"].As<std::string>();
                        clip.length = list[i]["length"].As<float>();
                        clips.push_back(std::move(clip));
                    }
                    // A new controller is made on each read, so two animators loaded from the same
                    // record do not share one. The controller is stored inline in the template,
                    // unlike a sprite or an audio clip, which are asset references.
                    a.SetRuntimeAnimatorController(std::make_shared<AnimatorController>(name, std::move(clips)));
                }
            }
            ReadField<float>(f, "speed", a, &Animator::SetSpeed);
        },
        [](const Animator& a, TemplateWriter& f) {
            if (auto& c = a.runtimeAnimatorController()) {
                f.SetRecord("controller", [&](TemplateWriter& r) {
                    r.Set("name", c->name());
                    // Written even when there are no clips, so the record has its "clips" array in
                    // any case and the loop appends to it.
                    r.SetRaw("clips", nlohmann::ordered_json::array());
                    for (auto& clip : c->animationClips())
                        r.AppendRecord("clips", [&](TemplateWriter& w) {
                            w.Set("name", clip.name);
                            w.Set("length", clip.length);
                        });
                });
            } else {
                // An explicit null, not a missing key. The reader takes a missing key as "leave it
                // alone", so leaving it out would let an animator that already has a controller
                // keep it after loading.
                f.SetRaw("controller", nullptr);
            }
            f.Set("speed", a.speed());
        });
    R::Register<AudioSource>(
        "AudioSource",
        [](AudioSource& s, const TemplateValue& f) {
            // The clip and its settings are saved, but not whether the source is playing or how
            // far it has got. The reader itself makes no call to start playback.
            ReadAssetField<AudioClip>(f, "clip", s, &AudioSource::SetClip);
            ReadField<bool>(f, "loop", s, &AudioSource::SetLoop);
            ReadField<float>(f, "volume", s, &AudioSource::SetVolume);
            ReadField<bool>(f, "mute", s, &AudioSource::SetMute);
            ReadField<bool>(f, "playOnAwake", s, &AudioSource::SetPlayOnAwake);
        },
        [](const AudioSource& s, TemplateWriter& f) {
            f.Set("clip", s.clip());
            f.Set("loop", s.loop());
            f.Set("volume", s.volume());
            f.Set("mute", s.mute());
            f.Set("playOnAwake", s.playOnAwake());
        });
    // Uses the skeleton helpers alone, so no color or raycast flag is saved for this type.
    R::Register<SkeletonAnimation>(
        "SkeletonAnimation", [](SkeletonAnimation& s, const TemplateValue& f) { ReadSkeletonFields(s, f); },
        [](const SkeletonAnimation& s, TemplateWriter& f) { WriteSkeletonFields(s, f); });
    R::Register<SkeletonGraphic>(
        "SkeletonGraphic",
        [](SkeletonGraphic& s, const TemplateValue& f) {
            // Unlike SkeletonAnimation, this type is a Graphic too, so its record also holds
            // "color" and "raycastTarget". The two sets of keys share one flat record and must not
            // overlap.
            ReadGraphicFields(s, f);
            ReadSkeletonFields(s, f);
        },
        [](const SkeletonGraphic& s, TemplateWriter& f) {
            WriteGraphicFields(s, f);
            WriteSkeletonFields(s, f);
        });
}

// The engine library registers its components when it is loaded.
[[maybe_unused]] const bool kRegisteredAtLoad = (RegisterUIComponentTypes(), true);

} // namespace

// Does its work on the first call and returns at once on later ones. The flag has a constant
// initial value, so it is already false when the namespace-scope constant above calls this during
// initialization, however early that happens.
void RegisterUIComponentTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a call made while they are still running returns instead of
    // registering the types a second time.
    done = true;
    RegisterRectsAndCanvases();
    RegisterGraphics();
    RegisterLayout();
    RegisterControls();
    RegisterAnimationAndAudio();
}

} // namespace engine
