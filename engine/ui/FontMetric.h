#pragma once
// The font metric of the headless renderer, the same for every font so that
// text sizes are predictable:
//   every character (UTF-8 code point, the space included) advances
//     0.5 x font size;
//   a line is 1.2 x font size x line spacing high.
// Word wrap breaks a paragraph (text between "\n") at spaces, greedily: a
// word goes on the current line when the line, a space and the word fit the
// width; the space at a break is dropped; a word wider than the whole width
// is broken between characters (at least one character per line). Empty text
// has no lines; otherwise every paragraph has at least one.
#include <optional>
#include <string>
#include <vector>

namespace engine::FontMetric {

float Advance(float fontSize);
float LineHeight(float fontSize, float lineSpacing = 1);
// Code points in a UTF-8 text.
int CharacterCount(const std::string& utf8);
float TextWidth(const std::string& utf8, float fontSize);
// The lines of the text; wrapped to `wrapWidth` when given.
std::vector<std::string> Layout(const std::string& utf8, float fontSize, std::optional<float> wrapWidth);
// Rich-text markup removed: tags such as <b>, </i>, <color=#f00>, <size=30>.
// A "<" that does not open a known tag stays as it is. Tags do not change the metric.
std::string StripRichTextTags(const std::string& text);

} // namespace engine::FontMetric
