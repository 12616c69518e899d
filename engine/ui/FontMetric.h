#pragma once
// How texts are measured, for layout and preferred sizes and for the
// renderer, which draws the same lines at the same places:
//   a character (UTF-8 code point) advances by its glyph's advance in the
//     font that has it (FontLibrary.h), times the font size; no kerning;
//   a line is the primary font's line height (1.164 em for DejaVu Sans) x
//     font size x line spacing high; the baseline is the font's ascender
//     (0.928 em) below the line's top.
// Without the font files every character advances 0.5 em and a line is
// 1.2 em high.
// Word wrap breaks a paragraph (text between "\n") at spaces, greedily: a
// word goes on the current line when the line, a space and the word fit the
// width; the space at a break is dropped; a word wider than the whole width
// is broken between characters (at least one character per line). Empty text
// has no lines; otherwise every paragraph has at least one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::FontMetric {

float LineHeight(float fontSize, float lineSpacing = 1);
// The baseline's depth below the top of its line.
float Ascent(float fontSize);
// Code points in a UTF-8 text.
int CharacterCount(const std::string& utf8);
// The code points of a UTF-8 text (a byte that is not valid UTF-8 reads as U+FFFD).
std::u32string Decode(const std::string& utf8);
float CharacterAdvance(char32_t codePoint, float fontSize);
float TextWidth(std::string_view utf8, float fontSize);
// The lines of the text; wrapped to `wrapWidth` when given.
std::vector<std::string> Layout(const std::string& utf8, float fontSize, std::optional<float> wrapWidth);
// The same into `lines`, written over what they held, so that a text laid out
// again and again (a list cell's label) reuses the lines' storage.
void Layout(std::string_view utf8, float fontSize, std::optional<float> wrapWidth, std::vector<std::string>& lines);
// Rich-text markup removed: tags such as <b>, </i>, <color=#f00>, <size=30>.
// A "<" that does not open a known tag stays as it is. Tags do not change the metric.
std::string StripRichTextTags(const std::string& text);

} // namespace engine::FontMetric
