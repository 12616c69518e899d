#pragma once
// What the plain Text and the RichText components share: the text, its size
// and spacing, alignment, wrapping, and the layout sizes that follow from the
// font metric (FontMetric.h).
//   preferredWidth  = the widest line without wrapping
//   preferredHeight = lines x line height, wrapped to the rectangle's width
//                     when wrapping is on
// With rich text on, markup tags are not shown and take no room.
#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/layout/ILayoutElement.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

class TextGraphic : public Graphic, public ILayoutElement {
public:
    const std::string& text() const { return m_text; }
    void SetText(std::string text);
    float fontSize() const { return m_fontSize; }
    void SetFontSize(float size);
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing);
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor a);
    // Wrap lines at the rectangle's width (else lines run on).
    bool wordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    bool richText() const { return m_richText; }
    void SetRichText(bool rich);

    // The text as shown: without markup when rich text is on.
    std::string displayedText() const;
    // The lines for the current rectangle (what the last geometry rebuild laid out
    // is in `renderedLines`).
    std::vector<std::string> LayoutLines() const;
    const std::vector<std::string>& renderedLines() const { return m_renderedLines; }

    // Sizes the rectangle to the preferred width and height.
    void SetNativeSize() override;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

protected:
    TextGraphic(float fontSize, bool wordWrap, bool richText)
        : m_fontSize(fontSize), m_wordWrap(wordWrap), m_richText(richText) {}
    void UpdateGeometry() override;

private:
    void Changed();
    // The width to wrap at: the rectangle's when wrapping is on.
    std::optional<float> WrapWidth() const;

    std::string m_text;
    float m_fontSize;
    float m_lineSpacing = 1;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_wordWrap;
    bool m_richText;
    std::vector<std::string> m_renderedLines;
};

} // namespace engine
