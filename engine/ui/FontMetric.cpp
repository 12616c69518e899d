/*
 * Measures UTF-8 text and breaks it into lines, with advances from FontLibrary or fixed numbers
 * when no font opened. Layout splits a text into paragraphs and gives them to WrapParagraph, which
 * sums the same advances as TextWidth, so widths and breaks agree. Decode yields code points for
 * measuring, while CodePoints keeps the raw bytes so that pieces of a cut word can be joined into
 * strings again. Layout does not call StripRichTextTags: markup still in the text is measured as
 * characters.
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

// Splits a UTF-8 text into code points, each kept as its bytes.
std::vector<std::string> CodePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        // The first byte is taken unchecked, so the loop advances even on a stray continuation
        // byte.
        size_t j = i + 1;
        while (j < s.size() && IsContinuation(static_cast<unsigned char>(s[j]))) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        // Empty pieces are kept: "a", two spaces and "b" give "a", "" and "b", and an empty string
        // gives one empty piece.
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// Example with the fallback advance at font size 10 (5 per character) and width 50: in "aaaa bbbb
// cc" the second word brings the line to 20 + 5 + 20 = 45 and stays; "cc" would make it 60 and
// starts a new line.
void WrapParagraph(const std::string& paragraph, float fontSize, float width, std::vector<std::string>& lines) {
    const float fit = width + kFitTolerance;
    const float space = CharacterAdvance(U' ', fontSize);
    std::string line;
    float lineWidth = 0;
    // Means that no word has been placed yet, which is not the same as line.empty(): a leading
    // space yields an empty word that clears this flag, so the next word is joined with a space
    // and the indent survives.
    bool lineEmpty = true;
    for (auto& word : Split(paragraph, ' ')) {
        const float w = TextWidth(word, fontSize);
        if (!lineEmpty && lineWidth + space + w <= fit) {
            line += ' ';
            line += word;
            lineWidth += space + w;
            continue;
        }
        if (!lineEmpty) {
            lines.push_back(line);
            line.clear();
            lineWidth = 0;
        }
        // The word starts a line; a word wider than a line is cut into pieces.
        for (auto& cp : CodePoints(word)) {
            const float a = TextWidth(cp, fontSize);
            // The test for an empty line puts at least one character on a line; without it, a
            // character wider than the width would leave a blank line before it.
            if (!line.empty() && lineWidth + a > fit) {
                lines.push_back(line);
                line.clear();
                lineWidth = 0;
            }
            line += cp;
            lineWidth += a;
        }
        lineEmpty = false;
    }
    // Pushed even when empty, so a blank paragraph still takes up one line.
    lines.push_back(line);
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
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // lead. For E2 82 AC, extra is 2 and c goes from 0x2 to 0x82 to 0x20AC.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        size_t j = i + 1;
        for (int k = 0; k < extra && j < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[j])); ++k, ++j)
            c = (c << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
        // A sequence cut short, such as E2 82 before "A", has j - i = 2 instead of 3 and becomes
        // one U+FFFD; the "A" is then read normally.
        if (extra < 0 || j - i != static_cast<size_t>(extra) + 1 || c > 0x10FFFF) {
            c = 0xFFFD;
            while (j < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[j]))) ++j;
        }
        out += c;
        i = j;
    }
    return out;
}

float CharacterAdvance(char32_t codePoint, float fontSize) {
    auto& fonts = FontLibrary::Instance();
    return (fonts.available() ? fonts.GlyphFor(codePoint).advance : kFallbackAdvance) * fontSize;
}

float TextWidth(const std::string& utf8, float fontSize) {
    float w = 0;
    for (char32_t c : Decode(utf8)) w += CharacterAdvance(c, fontSize);
    return w;
}

std::vector<std::string> Layout(const std::string& utf8, float fontSize, std::optional<float> wrapWidth) {
    std::vector<std::string> lines;
    // Needed because Split would return one empty piece, and so one line, for an empty text.
    if (utf8.empty()) return lines;
    for (auto& paragraph : Split(utf8, '\n')) {
        if (!wrapWidth || fontSize <= 0) lines.push_back(paragraph);
        else WrapParagraph(paragraph, fontSize, std::max(0.0f, *wrapWidth), lines);
    }
    return lines;
}

std::string StripRichTextTags(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            // A "<" without a later ">" falls through and is copied as text.
            size_t close = text.find('>', i + 1);
            if (close != std::string::npos) {
                size_t nameStart = i + 1;
                if (nameStart < close && text[nameStart] == '/') ++nameStart;
                size_t nameEnd = nameStart;
                while (nameEnd < close && (std::isalpha(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == '-'))
                    ++nameEnd;
                std::string name = text.substr(nameStart, nameEnd - nameStart);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                // The name must end at the ">", a "=" or a space: "<color=#f00>" is removed, but
                // "<b1>" stays although "b" is known.
                bool endsWell = nameEnd == close || text[nameEnd] == '=' || text[nameEnd] == ' ';
                if (!name.empty() && endsWell && KnownTags().count(name)) {
                    if (name == "br") out += '\n';
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace engine::FontMetric
