// Text that reaches the UI from outside: input scripts given to the player,
// and texts laid out by the font metric (from templates, tables, servers).
// The first input byte picks which. A script either fails with a format error
// or yields steps in frame order with bounded values; a layout keeps every
// character but the spaces and newlines it breaks at, and no line of more
// than one character is wider than the wrap width.
#include "engine/core/Errors.h"
#include "engine/ui/FontMetric.h"
#include "engine/ui/InputScript.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

void CheckScript(const std::string& text) {
    engine::InputScript script;
    try {
        script = engine::InputScript::Parse(text, "fuzz");
    } catch (const engine::FormatException&) {
        return;
    }
    int64_t last = 0;
    for (auto& s : script.steps()) {
        if (s.frame < 1 || s.frame < last) std::abort();
        last = s.frame;
        for (float v : {s.from.x, s.from.y, s.to.x, s.to.y})
            if (!std::isfinite(v)) std::abort();
        if (s.kind == engine::InputScript::Kind::Drag && (s.frames < 1 || s.frames > 10000)) std::abort();
    }
}

std::string WithoutBreaks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

void CheckLayout(const std::string& text, uint8_t widthByte) {
    const float width = static_cast<float>(widthByte) * 4;
    auto lines = engine::FontMetric::Layout(text, 20, width);
    std::string joined;
    for (auto& line : lines) {
        joined += line;
        if (engine::FontMetric::CharacterCount(line) > 1 && engine::FontMetric::TextWidth(line, 20) > width + 0.01f)
            std::abort();
    }
    if (WithoutBreaks(joined) != WithoutBreaks(text)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[0] % 2 == 0) CheckScript(text);
    else CheckLayout(text, data[1]);
    return 0;
}
