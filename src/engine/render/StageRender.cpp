// Walks the display tree in depth order: each clip's matrix and colour transform apply on top of its parent's;
// a clip draws what scripts drew on it first, then its children and attached bitmaps by depth. A clipping layer
// and a clip set as another's mask are not drawn: their fills' coverage limits what they mask.
#include "engine/render/StageRender.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/TextRender.h"

namespace engine {

namespace {

int16_t Clamp16(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// `inner` applied first, then `outer`.
swf::ColorTransform Concat(const swf::ColorTransform& outer, const swf::ColorTransform& inner) {
    swf::ColorTransform r;
    r.multR = Clamp16(outer.multR * inner.multR / 256);
    r.multG = Clamp16(outer.multG * inner.multG / 256);
    r.multB = Clamp16(outer.multB * inner.multB / 256);
    r.multA = Clamp16(outer.multA * inner.multA / 256);
    r.addR = Clamp16(outer.multR * inner.addR / 256 + outer.addR);
    r.addG = Clamp16(outer.multG * inner.addG / 256 + outer.addG);
    r.addB = Clamp16(outer.multB * inner.addB / 256 + outer.addB);
    r.addA = Clamp16(outer.multA * inner.addA / 256 + outer.addA);
    return r;
}

// What a clip's children and attached bitmaps hold at one depth.
struct Layer {
    int depth = 0;
    Clip* clip = nullptr;
    const Clip::Attached* bitmap = nullptr;
};

// Colour transform of a mask: every painted pixel opaque, so the alpha a mask leaves is its fills' coverage.
swf::ColorTransform MaskColor() {
    swf::ColorTransform t;
    t.multA = 0;
    t.addA = 255;
    return t;
}

// Masks inside masks beyond this many limit nothing more.
constexpr int kMaxMaskNesting = 16;

struct Painter {
    Player& player;
    const swf::Movie& movie;
    swf::Surface surface;  // the frame, or the layer that masked content is drawn into
    swf::IntRect clip;
    bool antialias;
    swf::Rasterizer raster;
    swf::Matrix view;             // stage twips to surface pixels
    int masks = 0;                // masks being drawn through, one inside another
    swf::HairlineSink hairlines;  // draw on the frame's own surface only: used outside masks
    swf::TextSink text;

    const swf::HairlineSink& Hairlines() const {
        static const swf::HairlineSink kNone;
        return masks == 0 ? hairlines : kNone;
    }

    // `asMask`: the clip is drawn to give a mask's coverage, though it is a mask (and even when hidden).
    void Draw(Clip* c, const swf::Matrix& toPixels, const swf::ColorTransform& cx, int level, bool asMask = false) {
        if (c->removed || level > 256) {
            return;
        }
        if (!asMask && (!c->visible || c->MasksAnother())) {
            return;
        }
        swf::Matrix m = toPixels.Multiply(c->matrix);
        swf::ColorTransform color = Concat(cx, c->colorTransform);
        Clip* mask = asMask ? nullptr : c->LiveMask();
        if (mask) {
            Masked(mask, ParentToPixels(mask), level, [&] { DrawContent(c, m, color, level); });
        } else {
            DrawContent(c, m, color, level);
        }
    }

    void DrawContent(Clip* c, const swf::Matrix& m, const swf::ColorTransform& color, int level) {
        if (c->drawing && !c->drawing->shape.edges.empty()) {
            swf::RenderShape(raster, c->drawing->shape, m, color, surface, clip, antialias, Hairlines());
        }
        if (c->kind == swf::CharacterKind::kShape) {
            auto it = movie.shapes.find(c->characterId);
            if (it != movie.shapes.end()) {
                swf::RenderShape(raster, it->second, m, color, surface, clip, antialias, Hairlines());
            }
        }
        if (c->kind == swf::CharacterKind::kMorphShape) {
            auto it = movie.morphs.find(c->characterId);
            if (it != movie.morphs.end()) {
                swf::RenderShape(raster, swf::MorphAt(it->second, c->ratio / 65535.0), m, color, surface, clip,
                                 antialias, Hairlines());
            }
        }
        if (c->kind == swf::CharacterKind::kText || c->kind == swf::CharacterKind::kEditText) {
            static const swf::TextSink kNoText;
            DrawText(raster, c, m, color, surface, clip, antialias, masks == 0 ? text : kNoText);
        }
        if (c->bitmaps.empty() && std::none_of(c->children.begin(), c->children.end(),
                                               [](const auto& child) { return child.second->clipDepth != 0; })) {
            for (auto& [depth, child] : c->children) {
                Draw(child, m, color, level + 1);
            }
            return;
        }
        // Attached bitmaps and children share the depths: the lower depth is drawn first.
        std::vector<Layer> layers;
        layers.reserve(c->children.size() + c->bitmaps.size());
        auto bitmap = c->bitmaps.begin();
        for (auto& [depth, child] : c->children) {
            for (; bitmap != c->bitmaps.end() && bitmap->first < depth; ++bitmap) {
                layers.push_back({bitmap->first, nullptr, &bitmap->second});
            }
            layers.push_back({depth, child, nullptr});
        }
        for (; bitmap != c->bitmaps.end(); ++bitmap) {
            layers.push_back({bitmap->first, nullptr, &bitmap->second});
        }
        DrawLayers(layers, 0, layers.size(), m, color, level);
    }

    // Layers [from, to) in depth order; a clipping layer takes the layers up to its clip depth under its mask.
    void DrawLayers(const std::vector<Layer>& layers,
                    size_t from,
                    size_t to,
                    const swf::Matrix& m,
                    const swf::ColorTransform& color,
                    int level) {
        for (size_t i = from; i < to;) {
            const Layer& layer = layers[i++];
            if (layer.bitmap) {
                DrawBitmap(*layer.bitmap, m, color);
                continue;
            }
            if (layer.clip->clipDepth == 0 || layer.clip->removed) {
                Draw(layer.clip, m, color, level + 1);
                continue;
            }
            size_t end = i;
            while (end < to && layers[end].depth <= layer.clip->clipDepth) {
                ++end;
            }
            if (end > i) {
                Masked(layer.clip, m, level, [&] { DrawLayers(layers, i, end, m, color, level + 1); });
            }
            i = end;
        }
    }

    // The matrix from a clip's parent's space to the surface: the view and every ancestor's matrix.
    swf::Matrix ParentToPixels(Clip* c) const {
        std::vector<Clip*> chain;
        for (Clip* p = c->parent; p; p = p->parent) {
            chain.push_back(p);
        }
        swf::Matrix m = view;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            m = m.Multiply((*it)->matrix);
        }
        return m;
    }

    // Draws `content` limited to where `mask` (drawn through `maskToPixels`) covers: the mask's coverage is
    // drawn into one layer as alpha, the content into another over the box the mask covers, and the content is
    // laid on the surface with each pixel scaled by the coverage under it.
    template <class Content>
    void Masked(Clip* mask, const swf::Matrix& maskToPixels, int level, Content&& content) {
        if (clip.Empty()) {
            return;
        }
        if (masks >= kMaxMaskNesting) {
            content();  // each mask holds two layers the size of the frame: deeper ones are left out
            return;
        }
        ++masks;
        struct Leave {
            int& masks;
            ~Leave() { --masks; }
        } leave{masks};
        const size_t size = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
        std::unique_ptr<uint32_t[]> coverage(new uint32_t[size]);
        swf::Surface coverageSurface{coverage.get(), surface.width, surface.height, surface.width};
        for (int y = clip.top; y < clip.bottom; ++y) {
            std::fill(coverageSurface.Row(y) + clip.left, coverageSurface.Row(y) + clip.right, 0u);
        }
        const swf::Surface frame = surface;
        const swf::IntRect outer = clip;
        surface = coverageSurface;
        Draw(mask, maskToPixels, MaskColor(), level + 1, true);
        // The box the mask covers.
        swf::IntRect box{outer.right, outer.bottom, outer.left, outer.top};
        for (int y = outer.top; y < outer.bottom; ++y) {
            const uint32_t* row = coverageSurface.Row(y);
            for (int x = outer.left; x < outer.right; ++x) {
                if (row[x] >> 24) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x + 1);
                    box.top = std::min(box.top, y);
                    box.bottom = y + 1;
                }
            }
        }
        if (box.Empty()) {
            surface = frame;
            return;
        }
        std::unique_ptr<uint32_t[]> pixels(new uint32_t[size]);
        swf::Surface contentSurface{pixels.get(), surface.width, surface.height, surface.width};
        for (int y = box.top; y < box.bottom; ++y) {
            std::fill(contentSurface.Row(y) + box.left, contentSurface.Row(y) + box.right, 0u);
        }
        surface = contentSurface;
        clip = box;
        content();
        surface = frame;
        clip = outer;
        for (int y = box.top; y < box.bottom; ++y) {
            const uint32_t* cover = coverageSurface.Row(y);
            const uint32_t* from = contentSurface.Row(y);
            uint32_t* to = frame.Row(y);
            for (int x = box.left; x < box.right; ++x) {
                const uint32_t c = cover[x] >> 24;
                uint32_t p = from[x];
                if (c == 0 || p == 0) {
                    continue;
                }
                if (c < 255) {
                    p = swf::ScalePixel(p, c);
                }
                to[x] = p + swf::ScalePixel(to[x], 255 - (p >> 24));
            }
        }
    }

    // An attached bitmap: a rectangle of its size (one pixel is 20 twips of the clip) filled with its pixels.
    void DrawBitmap(const Clip::Attached& attached, const swf::Matrix& m, const swf::ColorTransform& color) {
        std::shared_ptr<const swf::Bitmap> pixels;
        try {
            pixels = BitmapDataPixels(player.GetVm(), attached.bitmap);
        } catch (const avm1::ScriptAbort&) {
            // copying the pixels counts against the scripts' work budget; past it the bitmap is left out
        }
        if (!pixels) {
            return;
        }
        swf::Shape shape;
        swf::FillStyle fill;
        fill.kind = swf::FillKind::kBitmap;
        fill.bitmap = pixels;
        fill.repeat = false;
        fill.smooth = attached.smoothing;
        fill.matrix.scaleX = fill.matrix.scaleY = 20;
        shape.fills.push_back(fill);
        const double w = pixels->width * 20.0, h = pixels->height * 20.0;
        const double corners[5][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            swf::Edge e;
            e.x0 = corners[i][0];
            e.y0 = corners[i][1];
            e.x1 = corners[i + 1][0];
            e.y1 = corners[i + 1][1];
            e.cx = (e.x0 + e.x1) / 2;
            e.cy = (e.y0 + e.y1) / 2;
            e.fill1 = 1;
            shape.edges.push_back(e);
        }
        swf::RenderShape(raster, shape, m, color, surface, clip, antialias);
    }
};

}  // namespace

void RenderStage(Player& player, const swf::Surface& surface, bool antialias) {
    const swf::Movie& movie = player.GetMovie();
    swf::RenderOptions options;
    options.dest = options.clip = surface.Bounds();
    options.background = movie.background.value_or(swf::Rgba{255, 255, 255, 255});
    options.antialias = antialias;
    options.view = swf::ViewMatrix(movie.stage, movie.stage, options.dest, swf::ScaleMode::kShowAll);
    RenderStage(player, surface, options);
}

void RenderStage(Player& player, const swf::Surface& surface, const swf::RenderOptions& options) {
    const swf::IntRect clip = options.dest.Intersect(options.clip).Intersect(surface.Bounds());
    if (clip.Empty()) {
        return;
    }
    if (options.paintBackground) {
        const swf::Rgba b = options.background;
        swf::FillRect(surface, clip, 0xFF000000u | (uint32_t{b.r} << 16) | (uint32_t{b.g} << 8) | b.b);
    }
    Painter painter{player, player.GetMovie(), surface,     clip, options.antialias, {}, options.view,
                    0,      options.hairlines, options.text};
    painter.Draw(player.Root(), options.view, swf::ColorTransform{}, 0);
}

std::vector<uint8_t> RenderStageRgba(Player& player, int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return {};
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    swf::Surface surface;
    surface.origin = pixels.data();
    surface.width = width;
    surface.height = height;
    surface.stride = width;
    RenderStage(player, surface);
    std::vector<uint8_t> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t p = pixels[i];
        uint32_t a = p >> 24;
        auto channel = [&](int shift) {
            uint32_t v = (p >> shift) & 0xFF;
            return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a));
        };
        rgba[i * 4] = channel(16);
        rgba[i * 4 + 1] = channel(8);
        rgba[i * 4 + 2] = channel(0);
        rgba[i * 4 + 3] = static_cast<uint8_t>(a);
    }
    return rgba;
}

}  // namespace engine
