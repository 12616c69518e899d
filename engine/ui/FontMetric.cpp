/*
 * Measures text and splits it into lines. Widths are sums of advances over the code points that
 * DecodeAt reads, taken from FontLibrary or from fixed em values when no font is loaded. Layout
 * cuts the text at newlines, passes each paragraph to WrapParagraph when a width is given, and
 * collects the lines in a LineWriter that reuses the caller's strings. StripRichTextTags stands
 * apart: Layout does not call it, so markup left in a text is measured as ordinary characters.
 */
#include "engine/ui/FontMetric.h"

#include "engine/ui/FontLibrary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace engine::FontMetric {

namespace {

constexpr float kFallbackAdvance = 0.5f;
constexpr float kFallbackLineHeight = 1.2f;
constexpr float kFallbackAscent = 0.8f;
// Float sums of advances may land a hair above an exact fit.
constexpr float kFitTolerance = 0.001f;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point that starts at s[i], advancing i past it (a byte that is
// not valid UTF-8 reads as U+FFFD, with the continuation bytes after it).
char32_t DecodeAt(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the number of continuation bytes, or -1 for a byte that cannot start a
    // character. For E4 B8 AD, extra is 2 and c goes from 0x4 through 0x138 to 0x4E2D.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    size_t j = i + 1;
    for (int k = 0; k < extra && j < s.size() && IsContinuation(static_cast<unsigned char>(s[j])); ++k, ++j)
        c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    // A sequence cut short leaves j on the byte that broke it, which is then read as a character
    // of its own. j is at least i + 1, so the callers' loops always advance.
    if (extra < 0 || j - i != static_cast<size_t>(extra) + 1 || c > 0x10FFFF) {
        c = 0xFFFD;
        while (j < s.size() && IsContinuation(static_cast<unsigned char>(s[j]))) ++j;
    }
    i = j;
    return c;
}

// Calls f with each piece of `s` between separators (an empty text is one empty piece).
template <class F>
void ForEachPiece(std::string_view s, char sep, F f) {
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        f(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        // The test comes after the call, so a separator at the end yields a last empty piece:
        // "a\n" gives "a" and "".
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
}

// The lines laid out, written over the strings of an earlier layout so
// that their storage is used again.
class LineWriter {
public:
    explicit LineWriter(std::vector<std::string>& lines) : m_lines(lines) {}
    // The next line, empty.
    std::string& Start() {
        // Growing the vector can move its strings, so a reference from an earlier Start must not
        // be used after the next one.
        if (m_count == m_lines.size()) m_lines.emplace_back();
        std::string& line = m_lines[m_count++];
        line.clear();
        return line;
    }
    // Drops the strings left over from a longer earlier layout, which would otherwise show as
    // extra lines.
    void Finish() { m_lines.resize(m_count); }

private:
    std::vector<std::string>& m_lines;
    size_t m_count = 0;
};

// At font size 20 the fallback advance makes each character 10 wide. In a width of 50, "ab cdefgh"
// leaves "ab" alone on its line (20 + 10 + 60 is too wide), then cuts the long word into "cdefg"
// and "h".
void WrapParagraph(std::string_view paragraph, float fontSize, float width, LineWriter& out) {
    const float fit = width + kFitTolerance;
    const float space = CharacterAdvance(U' ', fontSize);
    std::string* line = &out.Start();
    float lineWidth = 0;
    bool lineEmpty = true;
    ForEachPiece(paragraph, ' ', [&](std::string_view word) {
        const float w = TextWidth(word, fontSize);
        if (!lineEmpty && lineWidth + space + w <= fit) {
            *line += ' ';
            *line += word;
            lineWidth += space + w;
            return;
        }
        if (!lineEmpty) {
            line = &out.Start();
            lineWidth = 0;
        }
        // The word starts a line; a word wider than a line is cut into pieces
        // (each code point kept as its bytes).
        for (size_t i = 0; i < word.size();) {
            size_t j = i + 1;
            while (j < word.size() && IsContinuation(static_cast<unsigned char>(word[j]))) ++j;
            const std::string_view cp = word.substr(i, j - i);
            const float a = TextWidth(cp, fontSize);
            // An empty line takes the character whatever its width; otherwise a width of 0 would
            // leave a blank line before the first one.
            if (!line->empty() && lineWidth + a > fit) {
                line = &out.Start();
                lineWidth = 0;
            }
            *line += cp;
            lineWidth += a;
            i = j;
        }
        // Set even after an empty word, which a leading or doubled space produces, so the next
        // word still gets its space.
        lineEmpty = false;
    });
}

const std::set<std::string>& KnownTags() {
    static const std::set<std::string> tags{
        "b", "i", "u", "s", "color", "size", "material", "quad", "sup", "sub", "mark", "font", "align",
        "alpha", "cspace", "indent", "line-height", "link", "lowercase", "uppercase", "smallcaps", "nobr",
        "noparse", "sprite", "style", "voffset", "width", "margin", "mspace", "pos", "rotate", "strikethrough",
        "underline", "gradient", "line-indent", "page", "space", "br",
    };
    return tags;
}

} // namespace

float LineHeight(float fontSize, float lineSpacing) {
    auto& fonts = FontLibrary::Instance();
    return (fonts.available() ? fonts.lineHeight() : kFallbackLineHeight) * fontSize * lineSpacing;
}

float Ascent(float fontSize) {
    auto& fonts = FontLibrary::Instance();
    return (fonts.available() ? fonts.ascender() : kFallbackAscent) * fontSize;
}

int CharacterCount(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8)
        if (!IsContinuation(c)) ++n;
    return n;
}

std::u32string Decode(const std::string& utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out += DecodeAt(utf8, i);
    return out;
}

float CharacterAdvance(char32_t codePoint, float fontSize) {
    auto& fonts = FontLibrary::Instance();
    return (fonts.available() ? fonts.GlyphFor(codePoint).advance : kFallbackAdvance) * fontSize;
}

float TextWidth(std::string_view utf8, float fontSize) {
    float w = 0;
    for (size_t i = 0; i < utf8.size();) w += CharacterAdvance(DecodeAt(utf8, i), fontSize);
    return w;
}

std::vector<std::string> Layout(const std::string& utf8, float fontSize, std::optional<float> wrapWidth) {
    std::vector<std::string> lines;
    Layout(utf8, fontSize, wrapWidth, lines);
    return lines;
}

// `utf8` must not view a string held in `lines`: those are cleared and overwritten while the text
// is still being read.
void Layout(std::string_view utf8, float fontSize, std::optional<float> wrapWidth, std::vector<std::string>& lines) {
    LineWriter out(lines);
    if (!utf8.empty()) {
        ForEachPiece(utf8, '\n', [&](std::string_view paragraph) {
            if (!wrapWidth || fontSize <= 0) out.Start() = paragraph;
            else WrapParagraph(paragraph, fontSize, std::max(0.0f, *wrapWidth), out);
        });
    }
    out.Finish();
}

std::string StripRichTextTags(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            size_t close = text.find('>', i + 1);
            if (close != std::string::npos) {
                size_t nameStart = i + 1;
                if (nameStart < close && text[nameStart] == '/') ++nameStart;
                size_t nameEnd = nameStart;
                while (nameEnd < close && (std::isalpha(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == '-'))
                    ++nameEnd;
                std::string name = text.substr(nameStart, nameEnd - nameStart);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                // The name must end at the bracket, "=" or a space, so "<b2>" stays as text
                // although its name reads as "b".
                bool endsWell = nameEnd == close || text[nameEnd] == '=' || text[nameEnd] == ' ';
                if (!name.empty() && endsWell && KnownTags().count(name)) {
                    if (name == "br") out += '\n';
                    i = close + 1;
                    continue;
                }
            }
        }
        // Outside a known tag one byte is copied and the search resumes right behind it: in
        // "<a<b>" the "<a" stays and the "<b>" is removed.
        out += text[i++];
    }
    return out;
}

} // namespace engine::FontMetric
