#include "tests/support/TextContrast.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace vela::test {

namespace {

using engine::Color;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

engine::Rect WorldRect(const engine::RectTransform& rt) {
    const auto corners = rt.GetWorldCorners();
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

struct Drawn {
    std::string path;
    engine::Rect rect;
    Color color;
    bool isText;
};

// The tree's texts and the images that fill their rectangles, in drawing
// order (the hierarchy, depth first), hidden objects included. Other graphics
// (a skeleton) do not cover their rectangle and are left out.
void Collect(const std::shared_ptr<engine::Transform>& t, const std::string& path, std::vector<Drawn>& out) {
    auto rt = std::dynamic_pointer_cast<engine::RectTransform>(t);
    if (rt)
        for (auto& graphic : t->gameObject()->GetComponents<engine::Graphic>()) {
            const bool isText = std::dynamic_pointer_cast<engine::TextGraphic>(graphic) != nullptr;
            const bool fills = std::dynamic_pointer_cast<engine::Image>(graphic) || std::dynamic_pointer_cast<engine::RawImage>(graphic);
            if (isText || fills) out.push_back({path, WorldRect(*rt), graphic->color(), isText});
        }
    for (auto& child : t->children()) Collect(child, path + "/" + child->gameObject()->name(), out);
}

} // namespace

double Contrast(Color a, Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color Over(Color top, Color under) {
    const float a = top.a;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

std::string Hex(Color c) {
    char text[16];
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return text;
}

std::vector<std::pair<double, std::string>> TextContrasts(const std::shared_ptr<engine::GameObject>& root,
                                                          const std::vector<Color>& layers) {
    std::vector<Drawn> drawn;
    Collect(root->transform(), root->name(), drawn);
    std::vector<std::pair<double, std::string>> out;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (!drawn[i].isText) continue;
        const engine::Vector2 centre = drawn[i].rect.center();
        double worst = 1e9;
        std::string under;
        for (Color base : {Color::black(), Color::white()}) {
            Color c = base;
            for (Color layer : layers) c = Over(layer, c);
            for (size_t k = 0; k < i; ++k)
                if (!drawn[k].isText && drawn[k].rect.Contains(centre)) c = Over(drawn[k].color, c);
            const double ratio = Contrast(Over(drawn[i].color, c), c);
            if (ratio < worst) {
                worst = ratio;
                under = Hex(c);
            }
        }
        std::ostringstream what;
        what << drawn[i].path << ": " << Hex(drawn[i].color) << " on " << under << " is " << worst << ":1";
        out.emplace_back(worst, what.str());
    }
    return out;
}

} // namespace vela::test
