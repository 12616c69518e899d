#pragma once
// Registers the six localisation components with the template component
// registry, so that object templates can hold them. It runs when the
// framework library is loaded; calling it again does nothing. Saved fields:
//   LangText          m_Text, m_LangKey, m_LangFontSizeList [{m_LangName, m_FontSize}]
//   LangRichText      m_RichText, m_LangKey, m_LangFontSizeList
//   LangImage         m_Image, m_LangKey, m_SetNativeSize
//   LangTextureImage  m_TextureImage, m_LangKey, m_SetNativeSize
//   LangSceneSkeleton m_SceneSkeleton, m_LangKey
//   LangUISkeleton    m_UISkeleton, m_LangKey
// Languages are stored as their numbers (LangName). The component fields are
// references ({"$ref": ...}); each component looks its UI component up on
// its own object when it is created anyway.
namespace vela {

void RegisterLangComponentTypes();

} // namespace vela
