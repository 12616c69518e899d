#include "engine/render/UIDump.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/UIDrawOrder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Masking.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TextGraphic.h"
#include "engine/ui/controls/Selectable.h"

#include <cmath>
#include <fmt/format.h>
#include <typeinfo>

namespace engine::UIDump {

namespace {

std::string Clean(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // The unsigned char matters: bytes of UTF-8 sequences are 0x80 or more, and as a signed char
    // they would be negative and so below 0x20. A newline becomes the four characters \x0a, which
    // keeps it from splitting a line.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
        else out += static_cast<char>(c);
    }
    return out;
}

// Up to two decimals, no trailing zeros, never "-0".
std::string Num(float v) {
    // Infinities are written as "nan" too.
    if (!std::isfinite(v)) return "nan";
    // The fixed two decimals guarantee a point, which stops the zero stripping: 100 gives
    // "100.00", then "100.", then "100". 1.5 ends as "1.5", and -0.001 goes through "-0.00" to
    // "-0" and is written as "0".
    std::string s = fmt::format("{:.2f}", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Hex(Color c) {
    // Clamped before scaling, so each channel stays at two digits; 0.5 gives 127.5, rounded to
    // 128, which is 80 in hex.
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", b(c.r), b(c.g), b(c.b), b(c.a));
}

const char* AnchorName(TextAnchor a) {
    // The order must match the values of TextAnchor, rows of three from the top, because i indexes
    // straight into it.
    static const char* const names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    int i = static_cast<int>(a);
    return i >= 0 && i < 9 ? names[i] : "?";
}

const char* ImageTypeName(Image::Type t) {
    switch (t) {
    case Image::Type::Simple: return "Simple";
    case Image::Type::Sliced: return "Sliced";
    case Image::Type::Tiled: return "Tiled";
    case Image::Type::Filled: return "Filled";
    }
    return "?";
}

const char* FillMethodName(Image::FillMethod m) {
    switch (m) {
    case Image::FillMethod::Horizontal: return "Horizontal";
    case Image::FillMethod::Vertical: return "Vertical";
    case Image::FillMethod::Radial90: return "Radial90";
    case Image::FillMethod::Radial180: return "Radial180";
    case Image::FillMethod::Radial360: return "Radial360";
    }
    return "?";
}

std::string TypeName(const Component& c) {
    // A type the registry does not know is printed as plain "Component".
    if (auto* e = ComponentRegistry::FindFor(c)) return e->typeName;
    return "Component";
}

std::string GraphicFields(const Graphic& g) {
    std::string s;
    if (auto* img = dynamic_cast<const Image*>(&g)) {
        if (img->sprite()) s += "  sprite=" + Clean(img->sprite()->name());
        if (img->type() != Image::Type::Simple) s += fmt::format("  type={}", ImageTypeName(img->type()));
        if (img->type() == Image::Type::Filled)
            s += fmt::format("  fill={}  method={}", Num(img->fillAmount()), FillMethodName(img->fillMethod()));
        if (img->preserveAspect()) s += "  preserveAspect";
    } else if (auto* raw = dynamic_cast<const RawImage*>(&g)) {
        if (raw->texture()) s += "  texture=" + Clean(raw->texture()->name());
        Rect uv = raw->uvRect();
        if (!(uv == Rect{0, 0, 1, 1})) s += fmt::format("  uv={},{} {}x{}", Num(uv.x), Num(uv.y), Num(uv.width), Num(uv.height));
    } else if (auto* text = dynamic_cast<const TextGraphic*>(&g)) {
        s += fmt::format("  size={}  align={}", Num(text->fontSize()), AnchorName(text->alignment()));
        if (text->lineSpacing() != 1) s += "  lineSpacing=" + Num(text->lineSpacing());
        if (text->wordWrap()) s += "  wrap";
        if (text->richText()) s += "  rich";
    }
    // Reached for every kind of graphic, including one that matched no branch above.
    s += "  color=" + Hex(g.color());
    if (g.canvasRendererColor() != Color::white()) s += "  tint=" + Hex(g.canvasRendererColor());
    if (g.raycastTarget()) s += "  raycast";
    if (!g.enabled()) s += "  disabled";
    return s;
}

std::string ComponentLine(const Component& c) {
    std::string s = TypeName(c);
    if (auto* g = dynamic_cast<const Graphic*>(&c)) {
        s += GraphicFields(*g);
    } else if (auto* sel = dynamic_cast<const Selectable*>(&c)) {
        s += sel->IsInteractable() ? "  interactable" : "  not-interactable";
        if (!sel->enabled()) s += "  disabled";
    } else if (auto* canvas = dynamic_cast<const Canvas*>(&c)) {
        s += fmt::format("  layer={}  order={}", Clean(canvas->sortingLayerName()), canvas->sortingOrder());
        if (canvas->overrideSorting()) s += "  override";
    } else if (auto* group = dynamic_cast<const CanvasGroup*>(&c)) {
        s += "  alpha=" + Num(group->alpha());
        if (!group->interactable()) s += "  not-interactable";
        if (!group->blocksRaycasts()) s += "  no-raycasts";
        if (group->ignoreParentGroups()) s += "  ignoreParentGroups";
    } else if (auto* b = dynamic_cast<const Behaviour*>(&c); b && !b->enabled()) {
        // Only behaviours that matched no branch above reach this check.
        s += "  disabled";
    }
    return s;
}

// Active, yet nothing of it can show: no alpha left, or masked away.
bool Hidden(const GameObject& go, Rect screenRect, float alpha) {
    if (alpha <= 0) return true;
    auto clip = Masking::ClipRect(go);
    if (!clip) return false;
    // The clip has y upwards, while screenRect already runs downwards from the top. On a screen
    // 1920 high a clip yMax of 1820 gives top = 100, and the clip then covers y from 100 to 100
    // plus its height.
    const float top = static_cast<float>(Screen::height()) - clip->yMax();
    // Rectangles that only touch count as apart: a right edge at 300 against a clip that starts at
    // 300 shows nothing.
    const bool apart = clip->width <= 0 || clip->height <= 0 || screenRect.xMin() >= clip->xMax() ||
                       screenRect.xMax() <= clip->xMin() || screenRect.yMin() >= top + clip->height ||
                       screenRect.yMax() <= top;
    return apart;
}

bool IsTransform(const Component& c) { return dynamic_cast<const Transform*>(&c) != nullptr; }

} // namespace

std::string Text() {
    std::string out = fmt::format("screen {}x{}", Screen::width(), Screen::height());
    // The safe area, when it leaves part of the screen out, as a rectangle from the top-left corner.
    const Rect safe = Screen::safeArea();
    if (safe != Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())))
        out += fmt::format("  safe-area={:g},{:g} {:g}x{:g}", safe.x, Screen::height() - safe.yMax(), safe.width, safe.height);
    out += '\n';
    for (auto& dc : CollectUIDrawOrder()) {
        out += fmt::format("canvas {}  layer={}  order={}\n", Clean(ObjectPath(*dc.canvas->gameObject())),
                           Clean(dc.canvas->sortingLayerName()), dc.canvas->sortingOrder());
        for (auto& item : dc.items) {
            const GameObject& go = *item.object;
            Rect r = ScreenRectOf(go);
            out += fmt::format("{}  rect={},{} {}x{}", Clean(ObjectPath(go)), Num(r.x), Num(r.y), Num(r.width), Num(r.height));
            if (!go.activeInHierarchy()) {
                out += "  inactive\n";
                continue;
            }
            const float alpha = CanvasGroup::CombinedAlpha(go);
            if (Hidden(go, r, alpha)) out += "  hidden";
            if (alpha < 1) out += "  alpha=" + Num(alpha);
            out += '\n';
            for (auto& c : go.components()) {
                if (!c || IsTransform(*c)) continue;
                out += "    " + ComponentLine(*c) + '\n';
                if (auto* text = dynamic_cast<const TextGraphic*>(c.get()))
                    for (auto& line : text->LayoutLines()) out += "      | " + Clean(line) + '\n';
            }
        }
    }
    return out;
}

} // namespace engine::UIDump
