#pragma once
// The fonts that texts are measured and drawn with, loaded once through
// FreeType: DejaVu Sans, and WenQuanYi Micro Hei for the characters it lacks
// (CJK texts), both Debian packages. Measurements are in em (multiply by the
// font size), taken unhinted, so sizes scale exactly and the layout does not
// depend on the size a text is drawn at. Without the font files the library
// is unavailable and FontMetric falls back to a fixed metric.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FontLibrary {
public:
    struct Glyph {
        int face = 0;        // which of faces()
        uint32_t index = 0;  // glyph index in that face (0: the primary face's missing-glyph box)
        float advance = 0;   // em
    };

    // Loads the fonts on first use (main thread).
    static FontLibrary& Instance();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    bool available() const { return !m_faces.empty(); }
    Glyph GlyphFor(char32_t codePoint);
    // Of the primary face: the baseline below a line's top, and a line's height.
    float ascender() const { return m_ascender; }
    float lineHeight() const { return m_lineHeight; }

    // The FreeType faces (FT_Face), for the renderer.
    const std::vector<void*>& faces() const { return m_faces; }
    const std::vector<std::string>& files() const { return m_files; }

private:
    FontLibrary();
    ~FontLibrary();

    void* m_library = nullptr;
    std::vector<void*> m_faces;
    std::vector<std::string> m_files;
    float m_ascender = 0.8f;
    float m_lineHeight = 1.2f;
    struct Cache;
    Cache* m_cache;
};

} // namespace engine
