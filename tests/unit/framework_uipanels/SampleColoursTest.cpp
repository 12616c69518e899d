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

#include "tests/support/TextContrast.h"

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
using vela::test::Contrast;
using vela::test::Hex;
using vela::test::Over;

class SampleColoursTest : public vela::test::UIPanelFixture {
protected:
    // The lowest contrast of each text of the template laid out on the
    // screen, over the panel's own background when it has one.
    static std::vector<std::pair<double, std::string>> TextContrasts(const std::string& templatePath) {
        auto go = vela::Assets::InstSceneObject(templatePath);
        go->transform()->SetParent(ui().uiCanvas()->transform(), false);
        auto rt = std::dynamic_pointer_cast<engine::RectTransform>(go->transform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        std::vector<Color> layers;
        if (auto behaviour = go->GetComponent<vela::UIPanelBehaviour>(); behaviour && behaviour->hasBg())
            layers.push_back(behaviour->bgColor());
        auto out = vela::test::TextContrasts(go, layers);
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
