#pragma once
// Registers the engine's UI, animation and audio components with the
// template component registry, so object templates can hold them. It runs
// when the engine library is loaded; calling it again does nothing. The saved
// fields of each type have the names of its accessors:
//   RectTransform  the transform's fields, anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition
//   Canvas         renderMode, sortingLayerName, sortingOrder, overrideSorting, scaleFactor, referencePixelsPerUnit
//   CanvasScaler   uiScaleMode, referenceResolution, screenMatchMode, matchWidthOrHeight, scaleFactor, referencePixelsPerUnit
//   CanvasGroup    alpha, interactable, blocksRaycasts, ignoreParentGroups
//   GraphicRaycaster, EventSystem (pixelDragThreshold), RectMask2D
//   Mask           showMaskGraphic
//   Camera         orthographic, orthographicSize, depth, backgroundColor
//   Image          graphic fields, sprite, type, fillMethod, fillAmount, preserveAspect
//   RawImage       graphic fields, texture, uvRect
//   Text, RichText graphic fields, text, fontSize, lineSpacing, alignment, wordWrap, richText
//   LayoutElement  ignoreLayout, minWidth, minHeight, preferredWidth, preferredHeight, flexibleWidth,
//                  flexibleHeight, layoutPriority
//   VerticalLayoutGroup, HorizontalLayoutGroup  padding {left, right, top, bottom}, childAlignment,
//                  spacing, childForceExpandWidth/Height, childControlWidth/Height, childScaleWidth/Height,
//                  reverseArrangement
//   ContentSizeFitter  horizontalFit, verticalFit
//   Button         control fields, onClick
//   Toggle         control fields, isOn, graphic, group, onValueChanged;  ToggleGroup  allowSwitchOff
//   Slider         control fields, fillRect, handleRect, direction, minValue, maxValue, wholeNumbers, value,
//                  onValueChanged
//   Scrollbar      control fields, handleRect, direction, size, numberOfSteps, value, onValueChanged
//   Dropdown, RichDropdown  control fields, captionText, captionImage, options [{text, image}], value,
//                  onValueChanged
//   InputField, RichInputField  control fields, textComponent, placeholder, characterLimit, contentType,
//                  lineType, text, onValueChanged, onEndEdit, onSubmit
//   ScrollRect     content, viewport, horizontal, vertical, movementType, elasticity, inertia,
//                  decelerationRate, scrollSensitivity, horizontalScrollbar, verticalScrollbar, onValueChanged
//   Animator       controller {name, clips [{name, length}]}, speed
//   AudioSource    clip, loop, volume, mute, playOnAwake
//   SkeletonAnimation, SkeletonGraphic  skeletonDataAsset, startingAnimation, startingLoop, timeScale
// Values are set without raising the controls' events; events (saved
// listeners, UIEventFields.h) are read last.
namespace engine {

void RegisterUIComponentTypes();

} // namespace engine
