/*
 * Holds the text settings, derives the preferred sizes from them through FontMetric, and registers
 * Text and RichText. A setter ignores an equal value; otherwise it marks the vertices dirty and,
 * where the preferred size may change, the layout too. UpdateGeometry refills m_renderedLines,
 * while LayoutLines and the preferred sizes lay the text out anew on each call, so they do not
 * wait for a rebuild.
 */
#include "engine/ui/TextGraphic.h"

#include "engine/ui/FontMetric.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace engine {

void TextGraphic::Changed() {
    SetVerticesDirty();
    SetLayoutDirty();
}

void TextGraphic::SetText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    Changed();
}

void TextGraphic::SetFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    Changed();
}

void TextGraphic::SetLineSpacing(float spacing) {
    if (spacing == m_lineSpacing) return;
    m_lineSpacing = spacing;
    Changed();
}

void TextGraphic::SetAlignment(TextAnchor a) {
    if (a == m_alignment) return;
    m_alignment = a;
    // Alignment enters neither preferred size, so the layout is left alone and Changed() is not
    // used.
    SetVerticesDirty();
}

void TextGraphic::SetWordWrap(bool wrap) {
    if (wrap == m_wordWrap) return;
    m_wordWrap = wrap;
    Changed();
}

void TextGraphic::SetRichText(bool rich) {
    if (rich == m_richText) return;
    m_richText = rich;
    Changed();
}

std::string TextGraphic::displayedText() const {
    return m_richText ? FontMetric::StripRichTextTags(m_text) : m_text;
}

std::optional<float> TextGraphic::WrapWidth() const {
    if (!m_wordWrap) return std::nullopt;
    auto rt = rectTransform();
    // A missing rectangle wraps at width 0, which differs from the empty result above: that one
    // means no wrapping at all.
    return rt ? rt->rect().width : 0.0f;
}

std::vector<std::string> TextGraphic::LayoutLines() const {
    return FontMetric::Layout(displayedText(), m_fontSize, WrapWidth());
}

void TextGraphic::UpdateGeometry() {
    // Over the lines of the last rebuild, and from the text itself when it
    // has no markup: a list cell whose label changes each time it scrolls
    // into view is laid out without allocating.
    if (m_richText) FontMetric::Layout(displayedText(), m_fontSize, WrapWidth(), m_renderedLines);
    else FontMetric::Layout(m_text, m_fontSize, WrapWidth(), m_renderedLines);
}

float TextGraphic::preferredWidth() const {
    float w = 0;
    // Passes no wrap width even when wrapping is on, so the result does not depend on the
    // rectangle's current width.
    for (auto& line : FontMetric::Layout(displayedText(), m_fontSize, std::nullopt))
        w = std::max(w, FontMetric::TextWidth(line, m_fontSize));
    return w;
}

float TextGraphic::preferredHeight() const {
    return static_cast<float>(LayoutLines().size()) * FontMetric::LineHeight(m_fontSize, m_lineSpacing);
}

void TextGraphic::SetNativeSize() {
    auto rt = rectTransform();
    if (!rt) return;
    // The width has to be set first: with wrapping on, preferredHeight() counts lines at the
    // rectangle's current width, and the old width could give a different count.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, preferredWidth());
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, preferredHeight());
}

} // namespace engine

namespace engine {
namespace {

// T has to derive from TextGraphic, whose accessors serve each field. Both components therefore
// get the same fields, and differ in the defaults their constructors pass.
template <class T>
void RegisterText(const char* name) {
    ComponentRegistry::Register<T>(name, FieldTable<T>()
        .Include(GraphicFields())
        .Field("text", &TextGraphic::text, &TextGraphic::SetText)
        .Field("fontSize", &TextGraphic::fontSize, &TextGraphic::SetFontSize)
        .Field("lineSpacing", &TextGraphic::lineSpacing, &TextGraphic::SetLineSpacing)
        .Field("alignment", &TextGraphic::alignment, &TextGraphic::SetAlignment)
        .Field("wordWrap", &TextGraphic::wordWrap, &TextGraphic::SetWordWrap)
        .Field("richText", &TextGraphic::richText, &TextGraphic::SetRichText));
}

[[maybe_unused]] const bool kRegistered = (RegisterText<Text>("Text"), RegisterText<RichText>("RichText"), true);

} // namespace
} // namespace engine
