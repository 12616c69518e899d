#include "engine/ui/FontMetric.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <set>

namespace engine::FontMetric {

namespace {

constexpr float kAdvanceFactor = 0.5f;
constexpr float kLineHeightFactor = 1.2f;
// Float sums of advances may land a hair above an exact fit.
constexpr float kFitTolerance = 0.001f;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Splits a UTF-8 text into code points.
std::vector<std::string> CodePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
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
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

void WrapParagraph(const std::string& paragraph, float fontSize, float width, std::vector<std::string>& lines) {
    const double fit = std::floor((static_cast<double>(width) + kFitTolerance) / Advance(fontSize));
    // Widths beyond any text (or not numbers at all) do not wrap.
    const int perLine = !std::isfinite(fit) || fit >= INT_MAX ? INT_MAX : std::max(1, static_cast<int>(fit));
    std::string line;
    int lineChars = 0;
    bool lineEmpty = true;
    for (auto& word : Split(paragraph, ' ')) {
        const int n = CharacterCount(word);
        if (!lineEmpty && lineChars + 1 + n <= perLine) {
            line += ' ';
            line += word;
            lineChars += 1 + n;
            continue;
        }
        if (!lineEmpty) {
            lines.push_back(line);
            line.clear();
            lineChars = 0;
        }
        // The word starts a line; a word wider than a line is cut into pieces.
        auto cps = CodePoints(word);
        size_t at = 0;
        while (cps.size() - at > static_cast<size_t>(perLine)) {
            std::string piece;
            for (int k = 0; k < perLine; ++k) piece += cps[at++];
            lines.push_back(piece);
        }
        for (; at < cps.size(); ++at) line += cps[at];
        lineChars = static_cast<int>(CharacterCount(line));
        lineEmpty = false;
    }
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

float Advance(float fontSize) { return kAdvanceFactor * fontSize; }

float LineHeight(float fontSize, float lineSpacing) { return kLineHeightFactor * fontSize * lineSpacing; }

int CharacterCount(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8)
        if (!IsContinuation(c)) ++n;
    return n;
}

float TextWidth(const std::string& utf8, float fontSize) { return CharacterCount(utf8) * Advance(fontSize); }

std::vector<std::string> Layout(const std::string& utf8, float fontSize, std::optional<float> wrapWidth) {
    std::vector<std::string> lines;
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
            size_t close = text.find('>', i + 1);
            if (close != std::string::npos) {
                size_t nameStart = i + 1;
                if (nameStart < close && text[nameStart] == '/') ++nameStart;
                size_t nameEnd = nameStart;
                while (nameEnd < close && (std::isalpha(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == '-'))
                    ++nameEnd;
                std::string name = text.substr(nameStart, nameEnd - nameStart);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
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
