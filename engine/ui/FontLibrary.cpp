/*
 * Opens the font files through FreeType once and answers, for a code point, which face has its
 * glyph and how far it advances in em. The constructor adds faces in the order of the file list,
 * which is also the lookup order, and takes the line metrics from the first face that opened.
 * Answers are cached for the life of the library.
 */
#include "engine/ui/FontLibrary.h"

#include "engine/core/Debug.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <unordered_map>

namespace engine {

namespace {

// Where Debian's font packages put them (fonts-dejavu-core, fonts-wqy-microhei).
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

} // namespace

struct FontLibrary::Cache {
    std::unordered_map<char32_t, Glyph> glyphs;
};

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() : m_cache(new Cache) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        Debug::LogWarning("FontLibrary: FreeType did not start; texts use the fixed metric");
        return;
    }
    m_library = lib;
    for (const char* file : kFontFiles) {
        FT_Face face = nullptr;
        if (!std::filesystem::exists(file) || FT_New_Face(lib, file, 0, &face) != 0) {
            Debug::LogWarning(std::string("FontLibrary: no font ") + file + " (scripts/deps.sh installs it)");
            continue;
        }
        // Face and path are pushed together, so one index fits both lists even after a file was
        // skipped.
        m_faces.push_back(face);
        m_files.push_back(file);
    }
    if (m_faces.empty()) return;
    auto primary = static_cast<FT_Face>(m_faces.front());
    const float em = static_cast<float>(primary->units_per_EM);
    m_ascender = static_cast<float>(primary->ascender) / em;
    m_lineHeight = static_cast<float>(primary->height) / em;
}

FontLibrary::~FontLibrary() {
    // Faces go first: FT_Done_FreeType destroys those still open, so they could not be released
    // after it.
    for (void* f : m_faces) FT_Done_Face(static_cast<FT_Face>(f));
    if (m_library) FT_Done_FreeType(static_cast<FT_Library>(m_library));
    delete m_cache;
}

FontLibrary::Glyph FontLibrary::GlyphFor(char32_t codePoint) {
    if (auto it = m_cache->glyphs.find(codePoint); it != m_cache->glyphs.end()) return it->second;
    Glyph g;
    // The first face with a nonzero index wins. When none has the character, g keeps face 0 and
    // index 0, and the missing-glyph box supplies the advance.
    for (size_t i = 0; i < m_faces.size(); ++i) {
        auto face = static_cast<FT_Face>(m_faces[i]);
        if (FT_UInt index = FT_Get_Char_Index(face, codePoint); index != 0) {
            g.face = static_cast<int>(i);
            g.index = index;
            break;
        }
    }
    if (!m_faces.empty()) {
        auto face = static_cast<FT_Face>(m_faces[static_cast<size_t>(g.face)]);
        // FT_LOAD_NO_SCALE leaves the advance in font units, hence the division by units_per_EM.
        if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
            g.advance = static_cast<float>(face->glyph->advance.x) / static_cast<float>(face->units_per_EM);
    }
    m_cache->glyphs.emplace(codePoint, g);
    return g;
}

} // namespace engine
