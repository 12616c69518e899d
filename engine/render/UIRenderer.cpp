/*
 * Draws the enabled canvases' UI with cairo into a picture, either afresh or by repainting only
 * what changed since the last kept frame. Each frame, the active graphics are first turned into
 * flat entries in draw order, with boxes flipped to a top-left origin; painting then works from
 * these entries alone. A full render paints them all on a new black picture. The incremental path
 * compares them with the previous frame's entries, gathers one rectangle around the differences
 * and repaints inside it. Both paths share caches of decoded textures, tinted copies and font
 * faces, and drop the entries of dead textures before they start.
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
#include <optional>
#include <tuple>
#include <unordered_map>

namespace engine {

namespace {

// Textures larger than this are not decoded (a hostile bundle could claim anything).
constexpr int64_t kMaxTexturePixels = int64_t(4096) * 4096;
// When the cache holds this many tinted copies it is emptied as a whole before the next one is
// added, so it never grows past this number.
constexpr size_t kMaxTintedSurfaces = 256;
// How far Redraw looks ahead for graphics shown or hidden between two frames.
constexpr size_t kMatchLookahead = 64;
constexpr double kPi = 3.14159265358979323846;

using SurfacePtr = std::shared_ptr<cairo_surface_t>;

// Takes over the reference that a cairo create call hands out. The last copy of the pointer
// releases it, so the surface must not be destroyed by hand as well.
SurfacePtr Own(cairo_surface_t* s) { return SurfacePtr(s, cairo_surface_destroy); }

// A rectangle on the picture: origin top-left, y down.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

Box Intersect(const Box& a, const Box& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

// What one graphic draws in a frame: everything its pixels depend on, so two
// frames whose entries are the same draw the same pixels where they reach.
struct DrawEntry {
    enum class Kind : uint8_t { Image, RawImage, Text };
    Kind kind = Kind::Image;
    // Not owned, and set to null once Redraw stores the entries, because the graphic may be gone
    // by the next frame.
    const Graphic* graphic = nullptr; // the frame's own; never compared
    Box box;
    // No value means unclipped; a clip of zero size means that nothing shows.
    std::optional<Box> clip;
    Color color;
    // The canvas groups' alpha, kept apart from the colour's own. It is applied when painting, so
    // a fading group does not need a new tinted copy for each step.
    float alpha = 1;
    Vector3 scale;
    // Images: the sprite (its texture, rect and border) and how it is drawn.
    std::shared_ptr<Sprite> sprite;
    std::shared_ptr<Texture2D> texture; // the sprite's, or the raw image's
    Rect spriteRect;
    Vector4 border;
    Image::Type type = Image::Type::Simple;
    Image::FillMethod fillMethod = Image::FillMethod::Horizontal;
    float fillAmount = 1;
    bool preserveAspect = false;
    Rect uvRect; // raw images
    // Texts: the laid-out lines and how they are placed.
    std::vector<std::string> lines;
    float fontSize = 0, lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // The pixels the entry may touch (its box, a text's overhang, the clip).
    Box bounds;

    // Sprites and textures are compared by pointer, the rest by value. The bounds are left out
    // because they follow from the compared fields. A new field that affects the pixels must be
    // added here, or Redraw will keep stale pixels when only that field changes.
    bool SameDrawing(const DrawEntry& o) const {
        return kind == o.kind && box == o.box && clip == o.clip && color == o.color && alpha == o.alpha && scale == o.scale &&
               sprite == o.sprite && texture == o.texture && spriteRect == o.spriteRect && border == o.border && type == o.type &&
               fillMethod == o.fillMethod && fillAmount == o.fillAmount && preserveAspect == o.preserveAspect &&
               uvRect == o.uvRect && fontSize == o.fontSize && lineSpacing == o.lineSpacing && alignment == o.alignment &&
               lines == o.lines;
    }
};

// Where a text's lines go: the top of the block, the line height and the
// baseline's distance below a line's top, as FontMetric lays them out.
struct TextPlacement {
    double top = 0, lineH = 0, baseShift = 0;
    int column = 0;
};

// The alignment's value is read as a 3 by 3 grid: 5 gives column 5 % 3 = 2 (right) and row 5 / 3 =
// 1 (middle). Two lines of 20 in a box 100 high make a block of 40, so the middle row starts 30
// below the box's top. A block taller than the box starts above it.
TextPlacement PlaceText(const DrawEntry& e) {
    const double sy = e.scale.y;
    TextPlacement p;
    p.lineH = FontMetric::LineHeight(e.fontSize, e.lineSpacing) * sy;
    // Half of the extra line spacing goes above the glyphs and half below, so a single line stays
    // centred in its own height.
    p.baseShift = (p.lineH - FontMetric::LineHeight(e.fontSize) * sy) / 2 + FontMetric::Ascent(e.fontSize) * sy;
    const double block = p.lineH * static_cast<double>(e.lines.size());
    const int align = static_cast<int>(e.alignment);
    p.column = align % 3;
    const int row = align / 3;
    p.top = e.box.y;
    if (row == 1) p.top += (e.box.h - block) / 2;
    if (row == 2) p.top += e.box.h - block;
    return p;
}

// A line wider than the box runs over it: with width 120 in a box of 100, the centred column
// starts 10 pixels left of the box and the right column 20.
double LineX(const DrawEntry& e, const TextPlacement& p, const std::string& line) {
    const double width = FontMetric::TextWidth(line, e.fontSize) * e.scale.x;
    double x = e.box.x;
    if (p.column == 1) x += (e.box.w - width) / 2;
    if (p.column == 2) x += e.box.w - width;
    return x;
}

// World rectangles grow upwards from the bottom, boxes downwards from the top. On a screen 1920
// high, a rectangle with y = 100 and height 50 has its top at 150, so its box starts at y = 1770.
Box ToBox(Rect world) {
    const double H = Screen::height();
    return {world.x, H - world.yMax(), world.width, world.height};
}

// A region of a decoded texture, in its pixels from the top-left.
struct Region {
    // Borrowed: whoever uses a region must keep the surface alive through a SurfacePtr or the
    // tinted cache.
    cairo_surface_t* surface = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
};

// Feeds encoded bytes to cairo's PNG loader. It only points at the bytes, so they must outlive the
// load.
struct PngReader {
    const Bytes* bytes;
    size_t at = 0;
    static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<PngReader*>(closure);
        // All or nothing: a request past the end fails the load. Since `at` never passes the size,
        // the subtraction cannot wrap round.
        if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

void SetColor(cairo_t* cr, Color c, float alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha); }

// Narrows the clip already in force and can only be undone by cairo_restore, so callers wrap it in
// a save and restore.
void Clip(cairo_t* cr, const Box& b) {
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
}

// Paints part of an image into a box, scaled to fill it. The part is cut out
// first, so filtering at its edges never reaches the pixels beside it (the
// patches of a sliced sprite stay apart).
void PaintRegion(cairo_t* cr, const Region& src, const Box& dst, double alpha) {
    // An empty box would give a scale of 0, which cairo takes as an invalid matrix; the context
    // would then stay in error and ignore all later drawing. Sliced sprites rely on this to skip
    // empty patches.
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
    // The cut is widened to whole pixels and the fraction is given back as an offset below: a
    // source from 2.5 to 5.5 is cut from 2 to 6 and placed at -0.5, so that 2.5 lands on the box's
    // edge.
    const double x0 = std::floor(src.x), y0 = std::floor(src.y);
    const double x1 = std::ceil(src.x + src.w), y1 = std::ceil(src.y + src.h);
    cairo_surface_t* part = cairo_surface_create_for_rectangle(src.surface, x0, y0, x1 - x0, y1 - y0);
    cairo_save(cr);
    // The clip comes before the translate and scale because the box is in picture pixels; after
    // them, one unit is one source pixel.
    Clip(cr, dst);
    cairo_translate(cr, dst.x, dst.y);
    cairo_scale(cr, dst.w / src.w, dst.h / src.h);
    cairo_set_source_surface(cr, part, x0 - src.x, y0 - src.y);
    // Repeats the part's outermost pixels beyond its edge, so filtering there does not blend in
    // transparency and leave faint seams between patches.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

// Clockwise pie (y down) around (cx, cy) from angle `from`, a share `f` of `sweep`.
void PieClip(cairo_t* cr, double cx, double cy, double radius, double from, double sweep, double f) {
    // cairo_arc joins the centre to the start of the arc with a line, and closing the path adds
    // the other straight side. A share of 0 leaves an empty clip, so nothing is drawn.
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, radius, from, from + sweep * f);
    cairo_close_path(cr);
    cairo_clip(cr);
}

// Limits later painting to the filled share of the box. Horizontal grows from the left and
// vertical from the bottom: with height 100 and f = 0.25 the clip starts at 75 and is 25 high. The
// quarter pie turns from up to right about the bottom-left corner, the half pie from left over the
// top about the middle of the bottom edge, and the full pie from the top about the centre.
void FillClip(cairo_t* cr, Image::FillMethod method, double f, const Box& b) {
    // Twice the diagonal puts the arc outside the box for each of the centres used, so only the
    // pie's straight sides cut the image.
    const double r = std::hypot(b.w, b.h) * 2;
    switch (method) {
    case Image::FillMethod::Horizontal: Clip(cr, {b.x, b.y, b.w * f, b.h}); break;
    case Image::FillMethod::Vertical: Clip(cr, {b.x, b.y + b.h * (1 - f), b.w, b.h * f}); break;
    case Image::FillMethod::Radial90: PieClip(cr, b.x, b.y + b.h, r, -kPi / 2, kPi / 2, f); break;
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
    // Keyed by address, which a new texture may get after an old one dies. The weak pointer tells
    // the two apart.
    std::unordered_map<const Texture2D*, Decoded> textures;
    // Each entry keeps its source alive, so a key's surface address is never reused while it is cached.
    std::map<std::tuple<cairo_surface_t*, int, int, int, int, uint32_t>, std::pair<SurfacePtr, SurfacePtr>> tinted;
    // In the order of the font library's faces, so a glyph's face number is an index here. Each
    // holds a cairo reference that the destructor gives back.
    std::vector<cairo_font_face_t*> fontFaces;

    ~Impl() {
        for (auto* f : fontFaces) cairo_font_face_destroy(f);
    }

    // Returns the decoded texture, or null when there is none to show, which callers draw as a
    // plain colour. A hit counts only if the stored weak pointer still leads to this very texture.
    SurfacePtr Surface(const std::shared_ptr<Texture2D>& texture) {
        if (!texture) return nullptr;
        auto it = textures.find(texture.get());
        if (it != textures.end() && it->second.texture.lock() == texture) return it->second.surface;
        SurfacePtr surface;
        const Bytes& png = texture->encodedBytes();
        // The size the texture declares is checked before any decoding, and multiplied in 64 bits
        // so that large sides cannot overflow. A texture of 4096 by 4096 just passes.
        if (!png.empty() && int64_t(texture->width()) * texture->height() <= kMaxTexturePixels) {
            PngReader reader{&png};
            auto s = Own(cairo_image_surface_create_from_png_stream(&PngReader::Read, &reader));
            // A picture of another size than declared is refused along with one that fails to
            // decode.
            if (cairo_surface_status(s.get()) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s.get()) == texture->width() &&
                cairo_image_surface_get_height(s.get()) == texture->height())
                surface = s;
            else
                Debug::LogWarning("UIRenderer: texture \"" + texture->name() + "\" cannot be decoded; drawn as a plain colour");
        }
        // Failures are stored as null too, so a bad texture is neither decoded nor warned about
        // again while it stays in the cache.
        textures[texture.get()] = {texture, surface};
        return surface;
    }

    // The region multiplied by a colour (premultiplied, as cairo keeps pixels).
    Region Tinted(const Region& src, const SurfacePtr& source, Color c) {
        // Rounds to the nearest of 256 steps, so 0.5 becomes 128, and clamps values outside 0 to
        // 1. Colours that round to the same four bytes share one tinted copy.
        auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        const uint32_t key = byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
        // White changes nothing, so the source itself is used and no copy is made.
        if (key == 0xFFFFFFFFu || !source) return src;
        const int x0 = static_cast<int>(std::floor(src.x)), y0 = static_cast<int>(std::floor(src.y));
        const int x1 = static_cast<int>(std::ceil(src.x + src.w)), y1 = static_cast<int>(std::ceil(src.y + src.h));
        auto k = std::make_tuple(src.surface, x0, y0, x1, y1, key);
        // The copy holds just the region's whole pixels, so the origin moves to the fraction left
        // over: x = 10.25 gives x0 = 10 and 0.25 in the copy.
        Region out{nullptr, src.x - x0, src.y - y0, src.w, src.h};
        if (auto it = tinted.find(k); it != tinted.end()) {
            out.surface = it->second.second.get();
            return out;
        }
        // This may free surfaces that earlier calls returned, so a returned region must be used up
        // before the next call. The drawing methods do so within one entry.
        if (tinted.size() >= kMaxTintedSurfaces) tinted.clear();
        auto t = Own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0));
        // cairo wants a flush before its pixels are read or written directly, and the mark_dirty
        // below after they are written.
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
                // Pixels outside the source stay transparent instead of being read.
                if (x >= 0 && y >= 0 && x < sw && y < sh) p = reinterpret_cast<const uint32_t*>(sd + static_cast<ptrdiff_t>(y) * ss)[x];
                // Product of two bytes taken as fractions of 255, rounded to nearest; 255 leaves
                // the other value unchanged.
                auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
                const uint32_t a = mul(p >> 24, ma);
                // The source colour already carries its own alpha, so it is multiplied by the
                // tint's colour and then by the tint's alpha. An opaque red of 200 with tint red
                // 128 and alpha 128 becomes 100, then 50, with alpha 128.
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

    // The cairo faces are made on first use and kept. An index out of range gives null.
    cairo_font_face_t* FontFace(int index) {
        auto& fonts = FontLibrary::Instance();
        if (fontFaces.empty())
            for (void* face : fonts.faces()) fontFaces.push_back(cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(face), 0));
        return index >= 0 && static_cast<size_t>(index) < fontFaces.size() ? fontFaces[static_cast<size_t>(index)] : nullptr;
    }

    void DrawImage(cairo_t* cr, const DrawEntry& e) {
        const Box& b = e.box;
        const Color c = e.color;
        cairo_save(cr);
        // Set before the choice between texture and plain colour, so it cuts both. It is measured
        // on the whole box, even when the sprite keeps its aspect and fills less of it.
        if (e.type == Image::Type::Filled) FillClip(cr, e.fillMethod, e.fillAmount, b);
        SurfacePtr surface = e.sprite ? Surface(e.texture) : nullptr;
        if (!surface) {
            SetColor(cr, c, e.alpha);
            cairo_rectangle(cr, b.x, b.y, b.w, b.h);
            cairo_fill(cr);
            cairo_restore(cr);
            return;
        }
        const Rect sr = e.spriteRect;
        const double texH = cairo_image_surface_get_height(surface.get());
        // Sprite rectangles count y from the texture's bottom, surfaces from the top: in a texture
        // 64 high, a rectangle at y = 0 with height 16 starts at row 48.
        Region whole = Tinted({surface.get(), sr.x, texH - sr.yMax(), sr.width, sr.height}, surface, c);
        const double a = e.alpha;
        const Vector3 scale = e.scale;
        switch (e.type) {
        case Image::Type::Sliced: DrawSliced(cr, whole, e.border, b, scale, a); break;
        case Image::Type::Tiled: DrawTiled(cr, whole, b, scale, a); break;
        // Simple and filled images both end here; for filled ones the clip above has already cut
        // the shape.
        default: {
            Box dst = b;
            if (e.preserveAspect && sr.width > 0 && sr.height > 0) {
                // The smaller ratio makes the sprite fit both ways, and the rest is split evenly.
                // A 100x50 sprite in a 200x200 box gets k = 2, so it is 200x100 and starts 50
                // down.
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
        // The border holds left, bottom, right and top in that order, in sprite pixels; the scale
        // turns them into picture pixels.
        double l = border.x, bo = border.y, r = border.z, t = border.w;
        double dl = l * scale.x, dr = r * scale.x, dt = t * scale.y, db = bo * scale.y;
        // Borders too wide for the box shrink in proportion: 30 and 30 in a width of 40 give k =
        // 2/3, so 20 each and no middle. The source cuts stay as they were, so the corners are
        // squeezed, not cropped.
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
        // Four cut lines each way, top to bottom, in the source and in the box. Patch (row, col)
        // lies between lines col and col + 1, and row and row + 1, and is skipped when it has no
        // area.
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
        // A tile of less than one pixel or a scale that is not positive draws nothing.
        if (src.w < 1 || src.h < 1 || scale.x <= 0 || scale.y <= 0) return;
        // The tile is cut out first so that the repeat wraps at the sprite's own edge and not at
        // that of the whole texture.
        auto tile = Own(cairo_surface_create_for_rectangle(src.surface, src.x, src.y, src.w, src.h));
        cairo_save(cr);
        Clip(cr, b);
        // Moving the origin to the box's corner starts the first tile there. With a 64 pixel
        // sprite and scale 2 the tiles are 128 apart, and the clip cuts the last one.
        cairo_translate(cr, b.x, b.y);
        cairo_scale(cr, scale.x, scale.y);
        cairo_set_source_surface(cr, tile.get(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    void DrawRawImage(cairo_t* cr, const DrawEntry& e) {
        const Box& b = e.box;
        const Color c = e.color;
        SurfacePtr surface = Surface(e.texture);
        if (!surface) {
            SetColor(cr, c, e.alpha);
            cairo_rectangle(cr, b.x, b.y, b.w, b.h);
            cairo_fill(cr);
            return;
        }
        const double w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
        const Rect uv = e.uvRect;
        // The uv rectangle is in shares of the texture with y from the bottom: y = 0.5 and height
        // 0.5 on a texture 100 high select rows 0 to 50, the upper half.
        PaintRegion(cr, Tinted({surface.get(), uv.x * w, (1 - uv.yMax()) * h, uv.width * w, uv.height * h}, surface, c), b, e.alpha);
    }

    void DrawText(cairo_t* cr, const DrawEntry& e) {
        auto& fonts = FontLibrary::Instance();
        if (!fonts.available() || e.lines.empty()) return;
        const TextPlacement place = PlaceText(e);
        const float size = e.fontSize;
        cairo_save(cr);
        SetColor(cr, e.color, e.alpha);
        cairo_font_options_t* options = cairo_font_options_create();
        // With hinting off, glyphs keep their shape at any size and are not fitted to the pixel
        // grid.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        // cairo draws with one font face at a time, so the glyphs are sorted by face and each face
        // is shown once. Positions are fixed beforehand, so a line that mixes faces still reads in
        // order.
        std::vector<std::vector<cairo_glyph_t>> runs(fonts.faces().size());
        for (size_t i = 0; i < e.lines.size(); ++i) {
            double x = LineX(e, place, e.lines[i]);
            // The baseline, not the line's top, because cairo places glyphs by it.
            const double y = place.top + place.lineH * static_cast<double>(i) + place.baseShift;
            for (char32_t cp : FontMetric::Decode(e.lines[i])) {
                auto g = fonts.GlyphFor(cp);
                runs[static_cast<size_t>(g.face)].push_back({g.index, x, y});
                // Advances are in units of the font size: 0.5 at size 48 and scale 2 moves the pen
                // by 48 pixels.
                x += static_cast<double>(g.advance) * size * e.scale.x;
            }
        }
        cairo_matrix_t m;
        // A matrix, and not a plain font size, lets the object's horizontal and vertical scales
        // differ.
        cairo_matrix_init_scale(&m, size * e.scale.x, size * e.scale.y);
        for (size_t f = 0; f < runs.size(); ++f) {
            if (runs[f].empty()) continue;
            cairo_set_font_face(cr, FontFace(static_cast<int>(f)));
            cairo_set_font_matrix(cr, &m);
            cairo_show_glyphs(cr, runs[f].data(), static_cast<int>(runs[f].size()));
        }
        cairo_restore(cr);
    }

    // The graphic's drawing in this frame; none when it draws nothing.
    static std::optional<DrawEntry> Describe(const Graphic& g) {
        auto go = g.gameObject();
        auto rt = g.rectTransform();
        if (!go || !rt || !g.IsActive()) return std::nullopt;
        // A mask may use its graphic for its shape only; that graphic is then not drawn itself.
        if (auto mask = go->GetComponent<Mask>(); mask && mask->isActiveAndEnabled() && !mask->showMaskGraphic()) return std::nullopt;
        DrawEntry e;
        e.graphic = &g;
        e.alpha = CanvasGroup::CombinedAlpha(*go);
        if (e.alpha <= 0) return std::nullopt;
        // The graphic's own colour times its renderer tint, channel by channel. The test below
        // uses the product, so either one with alpha 0 hides the graphic.
        const Color base = g.color(), tint = g.canvasRendererColor();
        e.color = {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a};
        if (e.color.a <= 0) return std::nullopt;
        e.box = ToBox(RectTransformUtility::WorldRect(*rt));
        e.scale = rt->lossyScale();
        if (auto clip = Masking::ClipRect(*go)) e.clip = ToBox(*clip);
        e.bounds = e.box;
        if (auto* img = dynamic_cast<const Image*>(&g)) {
            e.kind = DrawEntry::Kind::Image;
            e.sprite = img->sprite();
            if (e.sprite) {
                e.texture = e.sprite->texture();
                // The rectangle and border are copied next to the sprite pointer, so a change made
                // within the same sprite still shows up when frames are compared.
                e.spriteRect = e.sprite->rect();
                e.border = e.sprite->border();
            }
            e.type = img->type();
            e.fillMethod = img->fillMethod();
            e.fillAmount = img->fillAmount();
            e.preserveAspect = img->preserveAspect();
        } else if (auto* raw = dynamic_cast<const RawImage*>(&g)) {
            e.kind = DrawEntry::Kind::RawImage;
            e.texture = raw->texture();
            e.uvRect = raw->uvRect();
        } else if (auto* text = dynamic_cast<const TextGraphic*>(&g)) {
            e.kind = DrawEntry::Kind::Text;
            e.lines = text->LayoutLines();
            e.fontSize = text->fontSize();
            e.lineSpacing = text->lineSpacing();
            e.alignment = text->alignment();
            if (e.lines.empty()) return std::nullopt;
            // Lines may run past the box; glyphs reach a font size beyond their advance and line.
            const TextPlacement place = PlaceText(e);
            double x0 = e.box.x, x1 = e.box.x + e.box.w;
            for (auto& line : e.lines) {
                const double x = LineX(e, place, line);
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + FontMetric::TextWidth(line, e.fontSize) * e.scale.x);
            }
            const double y0 = std::min(e.box.y, place.top), y1 = std::max(e.box.y + e.box.h, place.top + place.lineH * static_cast<double>(e.lines.size()));
            // Size 48 at scale 1 adds 48 pixels on every side. The absolute value keeps the margin
            // outward when an object is mirrored by a negative scale.
            const double mx = e.fontSize * std::abs(e.scale.x), my = e.fontSize * std::abs(e.scale.y);
            e.bounds = {x0 - mx, y0 - my, x1 - x0 + 2 * mx, y1 - y0 + 2 * my};
        } else {
            return std::nullopt; // graphics the renderer does not know draw nothing
        }
        // Bounds must not be smaller than what is drawn, since Redraw repaints and skips by them.
        // They may become empty here; the entry is still kept and simply never touches an area.
        if (e.clip) e.bounds = Intersect(e.bounds, *e.clip);
        return e;
    }

    void Draw(cairo_t* cr, const DrawEntry& e) {
        cairo_save(cr);
        if (e.clip) Clip(cr, *e.clip);
        switch (e.kind) {
        case DrawEntry::Kind::Image: DrawImage(cr, e); break;
        case DrawEntry::Kind::RawImage: DrawRawImage(cr, e); break;
        case DrawEntry::Kind::Text: DrawText(cr, e); break;
        }
        cairo_restore(cr);
    }

    // Whether the entry paints every pixel of `area` with its own opaque
    // colour, whatever was there (a plain rectangle, whole, without alpha).
    static bool Covers(const DrawEntry& e, const Box& area) {
        // A sprite may have transparent pixels and a filled image may show only in part, so
        // neither counts. Without a sprite, the other types are drawn as one plain rectangle.
        if (e.kind != DrawEntry::Kind::Image || e.sprite || e.type == Image::Type::Filled) return false;
        if (e.color.a < 1 || e.alpha < 1) return false;
        auto contains = [&](const Box& b) {
            return b.x <= area.x && b.y <= area.y && b.x + b.w >= area.x + area.w && b.y + b.h >= area.y + area.h;
        };
        // A clip that cuts into the area would leave old pixels showing, so it has to contain the
        // area as well.
        return contains(e.box) && (!e.clip || contains(*e.clip));
    }

    // Every graphic of the enabled canvases that draws, in draw order.
    static std::vector<DrawEntry> Collect() {
        std::vector<DrawEntry> entries;
        for (auto& dc : CollectUIDrawOrder())
            for (auto& item : dc.items) {
                if (!item.object->activeInHierarchy()) continue;
                for (auto& c : item.object->components())
                    if (auto* g = dynamic_cast<const Graphic*>(c.get()))
                        if (auto e = Describe(*g)) entries.push_back(std::move(*e));
            }
        return entries;
    }

    // The last frame that Redraw drew, and what was in it.
    std::optional<UIPicture> frame;
    // Must describe what the frame's pixels show, so Redraw replaces it whenever it has brought
    // the frame up to date.
    std::vector<DrawEntry> frameEntries;

    // A tinted copy keeps its source surface alive, so the copies made from a dead texture are
    // erased together with its own entry; otherwise that memory would stay until the tinted cache
    // is next emptied.
    void ForgetDeadTextures() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.texture.expired()) {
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
// Defined here because the unique_ptr needs the complete Impl to delete it.
UIRenderer::~UIRenderer() = default;

// Leaves the kept frame and its entries alone, so it can be called between two Redraws without
// disturbing their comparison.
UIPicture UIRenderer::Render() {
    m_impl->ForgetDeadTextures();
    UIPicture picture(Screen::width(), Screen::height());
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(picture.surface()));
    for (auto& e : Impl::Collect()) m_impl->Draw(cr, e);
    cairo_destroy(cr);
    return picture;
}

// Brings the kept frame up to date and returns the rectangle that was repainted, empty when
// nothing differs. The first call, or a change of screen size, starts a new frame and returns the
// whole screen.
PixelRect UIRenderer::Redraw() {
    auto& im = *m_impl;
    im.ForgetDeadTextures();
    std::vector<DrawEntry> entries = Impl::Collect();
    const int W = Screen::width(), H = Screen::height();
    const bool whole = !im.frame || im.frame->width() != W || im.frame->height() != H;
    PixelRect changed;
    if (whole) {
        im.frame.emplace(W, H);
        changed = {0, 0, W, H};
    } else {
        // Where an entry differs, or has no counterpart, both its old and its
        // new pixels change; everywhere else the same entries draw the same.
        double x0 = W, y0 = H, x1 = 0, y1 = 0;
        auto add = [&](const Box& b) {
            // Entries clipped away entirely have no pixels to change and must not stretch the
            // rectangle.
            if (b.w <= 0 || b.h <= 0) return;
            x0 = std::min(x0, b.x);
            y0 = std::min(y0, b.y);
            x1 = std::max(x1, b.x + b.w);
            y1 = std::max(y1, b.y + b.h);
        };
        // The two lists are matched in order, so that a graphic shown or
        // hidden changes only its own place, not that of all drawn after it.
        const auto& old = im.frameEntries;
        size_t i = 0, j = 0;
        while (i < old.size() && j < entries.size()) {
            if (old[i].SameDrawing(entries[j])) {
                ++i, ++j;
                continue;
            }
            // The distance to the nearest match in the old list (gone) or the new one (added).
            // With old A B C and new A C, the walk stops at B against C and finds C one further on
            // in the old list, so gone = 1 and only B's place is repainted.
            size_t gone = 0, added = 0;
            for (size_t k = 1; k <= kMatchLookahead && !gone && !added; ++k) {
                if (i + k < old.size() && old[i + k].SameDrawing(entries[j])) gone = k;
                else if (j + k < entries.size() && old[i].SameDrawing(entries[j + k])) added = k;
            }
            if (gone) {
                for (; gone > 0; --gone) add(old[i++].bounds);
            } else if (added) {
                for (; added > 0; --added) add(entries[j++].bounds);
            } else {
                // No match within reach: the two are taken as one graphic that changed, so both
                // its old place and its new one are repainted.
                add(old[i++].bounds);
                add(entries[j++].bounds);
            }
        }
        // What is left in either list has no partner: old entries were removed from the end, new
        // ones were added there.
        for (; i < old.size(); ++i) add(old[i].bounds);
        for (; j < entries.size(); ++j) add(entries[j].bounds);
        // Antialiased edges touch the pixel beyond a fractional one.
        const int px0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), py0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        const int px1 = std::min(W, static_cast<int>(std::ceil(x1)) + 1), py1 = std::min(H, static_cast<int>(std::ceil(y1)) + 1);
        // If nothing was added the limits are still reversed: on a screen 1080 wide px0 is 1079
        // and px1 is 1, so the result stays empty.
        if (px1 > px0 && py1 > py0) changed = {px0, py0, px1 - px0, py1 - py0};
    }
    if (!changed.empty()) {
        cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(im.frame->surface()));
        // The frame still holds the last picture, so the clip keeps everything outside the changed
        // rectangle as it was, even where a redrawn entry reaches beyond it.
        cairo_rectangle(cr, changed.x, changed.y, changed.width, changed.height);
        cairo_clip(cr);
        const Box area{double(changed.x), double(changed.y), double(changed.width), double(changed.height)};
        // What lies under the last opaque rectangle that covers the whole
        // area cannot show: drawing starts there (a panel's background
        // spares filling the screen's black and the screens below it).
        size_t first = entries.size();
        while (first > 0 && !Impl::Covers(entries[first - 1], area)) --first;
        // No covering rectangle was found, so the old pixels have to be cleared first; translucent
        // entries would otherwise blend with the last frame. When one was found, `first` is one
        // past it and steps back so that it is drawn too.
        if (first == 0) {
            cairo_set_source_rgb(cr, 0, 0, 0); // the picture's own background
            cairo_paint(cr);
        } else {
            --first;
        }
        for (size_t k = first; k < entries.size(); ++k) {
            // Entries whose bounds miss the area would be clipped away anyway, so they are not
            // drawn at all.
            const Box meets = Intersect(entries[k].bounds, area);
            if (meets.w > 0 && meets.h > 0) im.Draw(cr, entries[k]);
        }
        cairo_destroy(cr);
        // Finishes cairo's pending drawing so that the pixels can be read directly.
        cairo_surface_flush(static_cast<cairo_surface_t*>(im.frame->surface()));
    }
    for (auto& e : entries) e.graphic = nullptr; // kept to compare with, never to draw
    // The stored entries also keep their sprites and textures alive until the next Redraw, so a
    // new object cannot take an old one's address and pass for it in the comparison.
    im.frameEntries = std::move(entries);
    return changed;
}

const UIPicture& UIRenderer::frame() const {
    // Before the first Redraw this creates a black picture with no entries stored. A later Redraw
    // at the same size then finds every entry new and repaints around them all.
    if (!m_impl->frame) m_impl->frame.emplace(Screen::width(), Screen::height());
    return *m_impl->frame;
}

} // namespace engine
