/*
 * Draws the active UI graphics into a UIPicture with cairo. Render takes the objects in draw order
 * and hands each graphic to DrawGraphic, which settles colour, alpha and clip and passes it to the
 * image, raw image or text code. Textured images go through Surface, which caches the decoded
 * texture, and Tinted, which caches a coloured copy. Both caches last across frames, and Render
 * first drops the entries of dead textures. World and texture rectangles have y upwards and cairo
 * has it downwards, so they are flipped on the way in.
 */
#include "engine/render/UIRenderer.h"

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/render/UIDrawOrder.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/FontMetric.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Masking.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TextGraphic.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine {

namespace {

// Textures larger than this are not decoded (a hostile bundle could claim anything).
constexpr int64_t kMaxTexturePixels = int64_t(4096) * 4096;
constexpr size_t kMaxTintedSurfaces = 256;
constexpr double kPi = 3.14159265358979323846;

using SurfacePtr = std::shared_ptr<cairo_surface_t>;

SurfacePtr Own(cairo_surface_t* s) { return SurfacePtr(s, cairo_surface_destroy); }

// A rectangle on the picture: origin top-left, y down.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

Box ToBox(Rect world) {
    const double H = Screen::height();
    return {world.x, H - world.yMax(), world.width, world.height};
}

// A region of a decoded texture, in its pixels from the top-left.
struct Region {
    cairo_surface_t* surface = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
};

struct PngReader {
    const Bytes* bytes;
    size_t at = 0;
    static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<PngReader*>(closure);
        // at never passes size, so the subtraction cannot wrap. Data that ends early fails the
        // read instead of returning fewer bytes.
        if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

void SetColor(cairo_t* cr, Color c, float alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha); }

// Narrows the current clip and cannot widen it again; only the caller's cairo_save and
// cairo_restore bring the old clip back.
void Clip(cairo_t* cr, const Box& b) {
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
}

// Paints part of an image into a box, scaled to fill it. The part is cut out
// first, so filtering at its edges never reaches the pixels beside it (the
// patches of a sliced sprite stay apart).
void PaintRegion(cairo_t* cr, const Region& src, const Box& dst, double alpha) {
    // Empty patches are normal for a sliced sprite without a border. A zero source size would
    // divide by zero below, and a zero scale would put cr into a lasting error state.
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
    // Rounded outwards to whole pixels. For x = 10.5 and w = 4 the part runs from 10 to 15, and
    // the offset x0 - src.x = -0.5 later moves the extra half pixel out of the box, where the clip
    // cuts it.
    const double x0 = std::floor(src.x), y0 = std::floor(src.y);
    const double x1 = std::ceil(src.x + src.w), y1 = std::ceil(src.y + src.h);
    cairo_surface_t* part = cairo_surface_create_for_rectangle(src.surface, x0, y0, x1 - x0, y1 - y0);
    cairo_save(cr);
    Clip(cr, dst);
    cairo_translate(cr, dst.x, dst.y);
    cairo_scale(cr, dst.w / src.w, dst.h / src.h);
    cairo_set_source_surface(cr, part, x0 - src.x, y0 - src.y);
    // Samples beyond the part repeat its edge pixel; otherwise the filter would blend in
    // transparency and leave faint seams.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

// Clockwise pie (y down) around (cx, cy) from angle `from`, a share `f` of `sweep`.
void PieClip(cairo_t* cr, double cx, double cy, double radius, double from, double sweep, double f) {
    cairo_move_to(cr, cx, cy);
    // With y downwards, growing angles turn clockwise and -pi/2 points up. cairo_arc joins the
    // centre to the start of the arc by a straight line, which gives the wedge its first side.
    cairo_arc(cr, cx, cy, radius, from, from + sweep * f);
    cairo_close_path(cr);
    cairo_clip(cr);
}

void FillClip(cairo_t* cr, const Image& img, const Box& b) {
    const double f = img.fillAmount();
    // Twice the diagonal reaches past the farthest corner from each of the centres below, so the
    // arc itself never cuts into the box.
    const double r = std::hypot(b.w, b.h) * 2;
    switch (img.fillMethod()) {
    case Image::FillMethod::Horizontal: Clip(cr, {b.x, b.y, b.w * f, b.h}); break;
    // Fills from the bottom: with h = 100 and f = 0.3 it keeps 30 pixels starting at y + 70.
    case Image::FillMethod::Vertical: Clip(cr, {b.x, b.y + b.h * (1 - f), b.w, b.h * f}); break;
    case Image::FillMethod::Radial90: PieClip(cr, b.x, b.y + b.h, r, -kPi / 2, kPi / 2, f); break;
    // Starts pointing left from the middle of the bottom edge and turns over the top to the right;
    // f = 0.5 keeps the left half.
    case Image::FillMethod::Radial180: PieClip(cr, b.x + b.w / 2, b.y + b.h, r, kPi, kPi, f); break;
    case Image::FillMethod::Radial360: PieClip(cr, b.x + b.w / 2, b.y + b.h / 2, r, -kPi / 2, 2 * kPi, f); break;
    }
}

} // namespace

struct UIRenderer::Impl {
    struct Decoded {
        std::weak_ptr<Texture2D> texture;
        SurfacePtr surface; // null when the texture has no pixels to show
    };
    // Keyed by address, which a new texture may get after an old one has died; the weak_ptr in the
    // entry tells the two apart.
    std::unordered_map<const Texture2D*, Decoded> textures;
    // Each entry keeps its source alive, so a key's surface address is never reused while it is cached.
    std::map<std::tuple<cairo_surface_t*, int, int, int, int, uint32_t>, std::pair<SurfacePtr, SurfacePtr>> tinted;
    std::vector<cairo_font_face_t*> fontFaces;

    ~Impl() {
        for (auto* f : fontFaces) cairo_font_face_destroy(f);
    }

    SurfacePtr Surface(const std::shared_ptr<Texture2D>& texture) {
        if (!texture) return nullptr;
        auto it = textures.find(texture.get());
        if (it != textures.end() && it->second.texture.lock() == texture) return it->second.surface;
        SurfacePtr surface;
        const Bytes& png = texture->encodedBytes();
        // Widened to 64 bits before multiplying, since 65536 x 65536 does not fit in 32. The limit
        // is checked on the stated size before any decoding, and the decoded size must then match
        // the stated one.
        if (!png.empty() && int64_t(texture->width()) * texture->height() <= kMaxTexturePixels) {
            PngReader reader{&png};
            auto s = Own(cairo_image_surface_create_from_png_stream(&PngReader::Read, &reader));
            if (cairo_surface_status(s.get()) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s.get()) == texture->width() &&
                cairo_image_surface_get_height(s.get()) == texture->height())
                surface = s;
            else
                Debug::LogWarning("UIRenderer: texture \"" + texture->name() + "\" cannot be decoded; drawn as a plain colour");
        }
        // A failure is cached as a null surface too, so a bad texture is tried and logged once,
        // not in each frame.
        textures[texture.get()] = {texture, surface};
        return surface;
    }

    // The region multiplied by a colour (premultiplied, as cairo keeps pixels).
    Region Tinted(const Region& src, const SurfacePtr& source, Color c) {
        auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        // The colour is packed to one byte per channel, so nearly equal colours share an entry.
        // Full white changes nothing and returns the source region without a copy.
        const uint32_t key = byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
        if (key == 0xFFFFFFFFu || !source) return src;
        const int x0 = static_cast<int>(std::floor(src.x)), y0 = static_cast<int>(std::floor(src.y));
        const int x1 = static_cast<int>(std::ceil(src.x + src.w)), y1 = static_cast<int>(std::ceil(src.y + src.h));
        auto k = std::make_tuple(src.surface, x0, y0, x1, y1, key);
        // The copy starts at the whole pixel x0, so the region keeps only its fraction: x = 10.5
        // becomes 0.5.
        Region out{nullptr, src.x - x0, src.y - y0, src.w, src.h};
        if (auto it = tinted.find(k); it != tinted.end()) {
            // Borrowed from the cache: valid until a later call clears it, so draw with it before
            // tinting anything else.
            out.surface = it->second.second.get();
            return out;
        }
        if (tinted.size() >= kMaxTintedSurfaces) tinted.clear();
        auto t = Own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0));
        cairo_surface_flush(src.surface);
        cairo_surface_flush(t.get());
        const int sw = cairo_image_surface_get_width(src.surface), sh = cairo_image_surface_get_height(src.surface);
        const int ss = cairo_image_surface_get_stride(src.surface), ts = cairo_image_surface_get_stride(t.get());
        const unsigned char* sd = cairo_image_surface_get_data(src.surface);
        unsigned char* td = cairo_image_surface_get_data(t.get());
        const uint32_t mr = key >> 24, mg = (key >> 16) & 0xFF, mb = (key >> 8) & 0xFF, ma = key & 0xFF;
        for (int y = y0; y < y1; ++y) {
            auto* trow = reinterpret_cast<uint32_t*>(td + static_cast<ptrdiff_t>(y - y0) * ts);
            for (int x = x0; x < x1; ++x) {
                uint32_t p = 0;
                // A region may reach outside the texture; those pixels stay transparent and are
                // not read.
                if (x >= 0 && y >= 0 && x < sw && y < sh) p = reinterpret_cast<const uint32_t*>(sd + static_cast<ptrdiff_t>(y) * ss)[x];
                auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
                const uint32_t a = mul(p >> 24, ma);
                // Colour channels take the tint's alpha too, to stay premultiplied. Opaque white
                // under mr = 255, mg = mb = 0, ma = 128 gives a = 128, r = 128, g = b = 0.
                const uint32_t r = mul(mul((p >> 16) & 0xFF, mr), ma), g = mul(mul((p >> 8) & 0xFF, mg), ma),
                               b = mul(mul(p & 0xFF, mb), ma);
                trow[x - x0] = a << 24 | r << 16 | g << 8 | b;
            }
        }
        cairo_surface_mark_dirty(t.get());
        tinted.emplace(k, std::make_pair(source, t));
        out.surface = t.get();
        return out;
    }

    cairo_font_face_t* FontFace(int index) {
        auto& fonts = FontLibrary::Instance();
        // Filled when the first text is drawn. cairo does not own the FT_Face, so FontLibrary must
        // keep its faces alive while these are in use.
        if (fontFaces.empty())
            for (void* face : fonts.faces()) fontFaces.push_back(cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(face), 0));
        return index >= 0 && static_cast<size_t>(index) < fontFaces.size() ? fontFaces[static_cast<size_t>(index)] : nullptr;
    }

    void DrawImage(cairo_t* cr, const Image& img, const Box& b, Color c, float alpha) {
        cairo_save(cr);
        if (img.type() == Image::Type::Filled) FillClip(cr, img, b);
        auto sprite = img.sprite();
        SurfacePtr surface = sprite ? Surface(sprite->texture()) : nullptr;
        if (!surface) {
            SetColor(cr, c, alpha);
            cairo_rectangle(cr, b.x, b.y, b.w, b.h);
            cairo_fill(cr);
            cairo_restore(cr);
            return;
        }
        const Rect sr = sprite->rect();
        const double texH = cairo_image_surface_get_height(surface.get());
        // Sprite rectangles count y from the bottom of the texture: a 64-pixel sprite at y = 0 in
        // a 256-pixel texture starts at row 192. Group alpha stays out of the tint, so a fading
        // canvas group does not add cache entries.
        Region whole = Tinted({surface.get(), sr.x, texH - sr.yMax(), sr.width, sr.height}, surface, c);
        const double a = alpha;
        const Vector3 scale = img.transform()->lossyScale();
        switch (img.type()) {
        case Image::Type::Sliced: DrawSliced(cr, whole, sprite->border(), b, scale, a); break;
        case Image::Type::Tiled: DrawTiled(cr, whole, b, scale, a); break;
        default: {
            Box dst = b;
            if (img.preserveAspect() && sr.width > 0 && sr.height > 0) {
                // The smaller ratio fits both ways: a 50x50 sprite in a 200x100 box gets k =
                // min(4, 2) = 2 and is drawn 100x100, moved right by 50.
                const double k = std::min(b.w / sr.width, b.h / sr.height);
                dst = {b.x + (b.w - sr.width * k) / 2, b.y + (b.h - sr.height * k) / 2, sr.width * k, sr.height * k};
            }
            PaintRegion(cr, whole, dst, a);
        }
        }
        cairo_restore(cr);
    }

    // Nine patches: the corners keep their size (shrunk when the box is smaller), the edges stretch one way.
    static void DrawSliced(cairo_t* cr, const Region& src, Vector4 border, const Box& b, Vector3 scale, double alpha) {
        // The border is left, bottom, right, top. Only the destination sizes are scaled; the
        // source ones stay in texture pixels.
        double l = border.x, bo = border.y, r = border.z, t = border.w;
        double dl = l * scale.x, dr = r * scale.x, dt = t * scale.y, db = bo * scale.y;
        // Corners of 30 and 30 in a box 40 wide get k = 2/3, so each becomes 20 and the middle
        // column has no width.
        if (dl + dr > b.w && dl + dr > 0) {
            const double k = b.w / (dl + dr);
            dl *= k;
            dr *= k;
        }
        if (dt + db > b.h && dt + db > 0) {
            const double k = b.h / (dt + db);
            dt *= k;
            db *= k;
        }
        const double sx[4] = {src.x, src.x + l, src.x + src.w - r, src.x + src.w};
        const double sy[4] = {src.y, src.y + t, src.y + src.h - bo, src.y + src.h};
        const double dx[4] = {b.x, b.x + dl, b.x + b.w - dr, b.x + b.w};
        const double dy[4] = {b.y, b.y + dt, b.y + b.h - db, b.y + b.h};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                PaintRegion(cr, {src.surface, sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]},
                            {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]}, alpha);
    }

    // The sprite at its pixel size (times the object's scale), repeated from the top-left.
    static void DrawTiled(cairo_t* cr, const Region& src, const Box& b, Vector3 scale, double alpha) {
        if (src.w < 1 || src.h < 1 || scale.x <= 0 || scale.y <= 0) return;
        // A surface of the sprite alone, since repeating the whole texture would bring in its
        // neighbours.
        auto tile = Own(cairo_surface_create_for_rectangle(src.surface, src.x, src.y, src.w, src.h));
        cairo_save(cr);
        Clip(cr, b);
        cairo_translate(cr, b.x, b.y);
        cairo_scale(cr, scale.x, scale.y);
        cairo_set_source_surface(cr, tile.get(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    void DrawRawImage(cairo_t* cr, const RawImage& raw, const Box& b, Color c, float alpha) {
        SurfacePtr surface = Surface(raw.texture());
        if (!surface) {
            SetColor(cr, c, alpha);
            cairo_rectangle(cr, b.x, b.y, b.w, b.h);
            cairo_fill(cr);
            return;
        }
        const double w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
        const Rect uv = raw.uvRect();
        // uv also starts at the bottom: y = 0 with height 0.5 selects the lower half, which begins
        // at row 0.5 * h.
        PaintRegion(cr, Tinted({surface.get(), uv.x * w, (1 - uv.yMax()) * h, uv.width * w, uv.height * h}, surface, c), b, alpha);
    }

    void DrawText(cairo_t* cr, const TextGraphic& text, const Box& b, Color c, float alpha) {
        auto& fonts = FontLibrary::Instance();
        if (!fonts.available()) return;
        const auto lines = text.LayoutLines();
        if (lines.empty()) return;
        const Vector3 scale = text.transform()->lossyScale();
        const double sx = scale.x, sy = scale.y;
        const float size = text.fontSize();
        const double lineH = FontMetric::LineHeight(size, text.lineSpacing()) * sy;
        // Extra line spacing is split above and below the text. If a spaced line is 90 high and a
        // plain one 60, the text moves down by 15 before the ascent leads to the baseline.
        const double baseShift = (lineH - FontMetric::LineHeight(size) * sy) / 2 + FontMetric::Ascent(size) * sy;
        const double block = lineH * static_cast<double>(lines.size());
        const int align = static_cast<int>(text.alignment());
        // Anchors are numbered in rows of three, so 5 (middle right) gives column 2 and row 1.
        const int column = align % 3, row = align / 3;
        double top = b.y;
        if (row == 1) top += (b.h - block) / 2;
        if (row == 2) top += b.h - block;

        cairo_save(cr);
        SetColor(cr, c, alpha);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        // cairo_show_glyphs draws with one font face at a time, so glyphs are gathered per face.
        // Their positions are absolute, which lets the faces be drawn one after another.
        std::vector<std::vector<cairo_glyph_t>> runs(fonts.faces().size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const double width = FontMetric::TextWidth(lines[i], size) * sx;
            double x = b.x;
            if (column == 1) x += (b.w - width) / 2;
            if (column == 2) x += b.w - width;
            const double y = top + lineH * static_cast<double>(i) + baseShift;
            for (char32_t cp : FontMetric::Decode(lines[i])) {
                auto g = fonts.GlyphFor(cp);
                runs[static_cast<size_t>(g.face)].push_back({g.index, x, y});
                // advance is a share of the font size, so 0.5 at size 48 and scale 1 moves x by
                // 24.
                x += static_cast<double>(g.advance) * size * sx;
            }
        }
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, size * sx, size * sy);
        for (size_t f = 0; f < runs.size(); ++f) {
            if (runs[f].empty()) continue;
            cairo_set_font_face(cr, FontFace(static_cast<int>(f)));
            cairo_set_font_matrix(cr, &m);
            cairo_show_glyphs(cr, runs[f].data(), static_cast<int>(runs[f].size()));
        }
        cairo_restore(cr);
    }

    void DrawGraphic(cairo_t* cr, const Graphic& g) {
        auto go = g.gameObject();
        auto rt = g.rectTransform();
        if (!go || !rt || !g.IsActive()) return;
        // Leaves out only the mask's own graphic; child graphics come to this method separately.
        if (auto mask = go->GetComponent<Mask>(); mask && mask->isActiveAndEnabled() && !mask->showMaskGraphic()) return;
        const float alpha = CanvasGroup::CombinedAlpha(*go);
        if (alpha <= 0) return;
        const Color base = g.color(), tint = g.canvasRendererColor();
        const Color c{base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a};
        if (c.a <= 0) return;
        const Box b = ToBox(RectTransformUtility::WorldRect(*rt));
        cairo_save(cr);
        if (auto clip = Masking::ClipRect(*go)) Clip(cr, ToBox(*clip));
        if (auto* img = dynamic_cast<const Image*>(&g)) DrawImage(cr, *img, b, c, alpha);
        else if (auto* raw = dynamic_cast<const RawImage*>(&g)) DrawRawImage(cr, *raw, b, c, alpha);
        else if (auto* text = dynamic_cast<const TextGraphic*>(&g)) DrawText(cr, *text, b, c, alpha);
        cairo_restore(cr);
    }

    void ForgetDeadTextures() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.texture.expired()) {
                // Taken before the texture entry is erased: tinted copies are found by this
                // address and would otherwise keep the dead texture's surface in memory.
                const cairo_surface_t* dead = it->second.surface.get();
                for (auto t = tinted.begin(); t != tinted.end();) t = std::get<0>(t->first) == dead ? tinted.erase(t) : std::next(t);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }
};

UIRenderer::UIRenderer() : m_impl(std::make_unique<Impl>()) {}
UIRenderer::~UIRenderer() = default;

UIPicture UIRenderer::Render() {
    m_impl->ForgetDeadTextures();
    UIPicture picture(Screen::width(), Screen::height());
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(picture.surface()));
    for (auto& dc : CollectUIDrawOrder())
        for (auto& item : dc.items) {
            // The draw order also lists inactive objects, for the dump.
            if (!item.object->activeInHierarchy()) continue;
            for (auto& c : item.object->components())
                if (auto* g = dynamic_cast<const Graphic*>(c.get())) m_impl->DrawGraphic(cr, *g);
        }
    // Released before returning; the picture holds its own reference to the surface.
    cairo_destroy(cr);
    return picture;
}

} // namespace engine
