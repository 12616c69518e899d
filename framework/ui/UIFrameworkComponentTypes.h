#pragma once
// Registers the framework's UI components with the template component
// registry, so object templates can hold them. It runs when the framework
// library is loaded; calling it again does nothing. Saved fields:
//   BgAdapter             adType (0 Normal, 1 Half, 2 OnlyWeight)
//   UISafeAreaSetter, PointerEventListener, DragEventListener, PreferredSizeFitter  none
//   UIWidgetBehaviour     m_OpElementList [{m_Target: object, m_ComponentList: [components]}]
//   UIPanelBehaviour      m_OpElementList, m_PanelType, m_HasBg, m_BgShowType, m_CustomBgColor [r, g, b, a],
//                         m_BgClickEventType, m_GetFocusType, m_EscPressEventType, m_Thickness,
//                         m_OpenAnimPlayMode, m_CloseAnimPlayMode (enumerations as integers, UIPanelTypes.h)
// The listeners' callback lists are run-time subscriptions and are not saved.
namespace vela {

void RegisterUIFrameworkComponentTypes();

} // namespace vela
