#pragma once
// Registers the framework's UI components with the template component
// registry, so object templates can hold them. It runs when the framework
// library is loaded; calling it again does nothing. Saved fields:
//   BgAdapter             adType (0 Normal, 1 Half, 2 OnlyWeight)
//   UISafeAreaSetter, PointerEventListener, DragEventListener, PreferredSizeFitter  none
// The listeners' callback lists are run-time subscriptions and are not saved.
namespace vela {

void RegisterUIFrameworkComponentTypes();

} // namespace vela
