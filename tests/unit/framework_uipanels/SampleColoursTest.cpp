// The sample game's panels are legible: every text of every panel template,
// laid out on the 1080 x 1920 screen, keeps a contrast of at least 4.5:1
// (relative luminance of sRGB, as the accessibility guidelines define it for
// body text) against what is drawn under it. Under a text lie the graphics
// drawn before it (earlier in the hierarchy) whose rectangle holds the
// text's centre, over the panel's own background when it has one, over
// whatever the panels below show: a layer that is not opaque is judged over
// both black and white. Template cells, kept hidden to be cloned, count as
// shown. The contrast rule itself is checked first on known pairs.
#include "UIPanelFixture.h"

#include "framework/assets/Assets.h"
#include "framework/ui/UIPanelBehaviour.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/TextGraphic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using engine::Color;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
double Contrast(Color a, Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` drawn over the opaque `under`.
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

engine::Rect WorldRect(const engine::RectTransform& rt) {
    const auto corners = rt.GetWorldCorners();
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

class SampleColoursTest : public vela::test::UIPanelFixture {
protected:
    struct Drawn {
        std::string path;
        engine::Rect rect;
        Color color;
        bool isText;
    };
    // The panel's graphics in drawing order (the hierarchy, depth first),
    // hidden objects included.
    static void Collect(const std::shared_ptr<engine::Transform>& t, const std::string& path, std::vector<Drawn>& out) {
        auto rt = std::dynamic_pointer_cast<engine::RectTransform>(t);
        if (rt)
            for (auto& graphic : t->gameObject()->GetComponents<engine::Graphic>())
                out.push_back({path, WorldRect(*rt), graphic->color(),
                               std::dynamic_pointer_cast<engine::TextGraphic>(graphic) != nullptr});
        for (auto& child : t->children()) Collect(child, path + "/" + child->gameObject()->name(), out);
    }
    // The lowest contrast of each text of the template, with what it is over.
    static std::vector<std::pair<double, std::string>> TextContrasts(const std::string& templatePath) {
        auto go = vela::Assets::InstSceneObject(templatePath);
        go->transform()->SetParent(ui().uiCanvas()->transform(), false);
        auto rt = std::dynamic_pointer_cast<engine::RectTransform>(go->transform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        std::vector<Drawn> drawn;
        Collect(go->transform(), go->name(), drawn);
        // The panel's own background, drawn first over the whole screen.
        std::vector<Color> layers;
        if (auto behaviour = go->GetComponent<vela::UIPanelBehaviour>(); behaviour && behaviour->hasBg())
            layers.push_back(behaviour->bgColor());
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
        engine::GameObject::DetachAndDestroy(go);
        return out;
    }
};

TEST_F(SampleColoursTest, TheContrastRuleOnKnownPairs) {
    struct Case {
        Color a, b;
        double ratio;
    } cases[] = {
        {Color::white(), Color::black(), 21},
        {Color::white(), Color::white(), 1},
        {Color(0.2f, 0.6f, 1), Color::white(), 2.94}, // a light blue under white labels
        {Color(0.95f, 0.78f, 0.25f), Color::white(), 1.61},
    };
    for (const Case& c : cases) EXPECT_NEAR(Contrast(c.a, c.b), c.ratio, 0.01);
    EXPECT_EQ(Hex(Over(Color(0, 0, 0, 0.7f), Color::white())), "#4d4d4dff");
}

TEST_F(SampleColoursTest, EveryTextOfTheSamplePanelsIsLegible) {
    const std::filesystem::path samples = std::filesystem::path(VELA_SOURCE_DIR) / "game/res/Assets/Prefabs";
    int texts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".prefab" || name.rfind("UIPanel", 0) != 0) continue;
        SCOPED_TRACE(name);
        for (const auto& [ratio, what] : TextContrasts("Prefabs/" + name)) {
            ++texts;
            EXPECT_GE(ratio, 4.5) << what;
        }
    }
    EXPECT_GT(texts, 0) << "the templates were read";
}

} // namespace
