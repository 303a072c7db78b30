// Walks the display tree in depth order: each clip's matrix and colour transform apply on top of its parent's;
// a clip draws what scripts drew on it first, then its children and attached bitmaps by depth. Masks are not drawn.
#include "engine/render/StageRender.h"

#include <algorithm>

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

struct Painter {
    Player& player;
    const swf::Movie& movie;
    const swf::Surface& surface;
    swf::IntRect clip;
    bool antialias;
    swf::Rasterizer raster;

    void Draw(Clip* c, const swf::Matrix& toPixels, const swf::ColorTransform& cx, int level) {
        if (!c->visible || c->removed || level > 256) {
            return;
        }
        swf::Matrix m = toPixels.Multiply(c->matrix);
        swf::ColorTransform color = Concat(cx, c->colorTransform);
        if (c->drawing && !c->drawing->shape.edges.empty()) {
            swf::RenderShape(raster, c->drawing->shape, m, color, surface, clip, antialias);
        }
        if (c->kind == swf::CharacterKind::kShape) {
            auto it = movie.shapes.find(c->characterId);
            if (it != movie.shapes.end()) {
                swf::RenderShape(raster, it->second, m, color, surface, clip, antialias);
            }
        }
        if (c->kind == swf::CharacterKind::kMorphShape) {
            auto it = movie.morphs.find(c->characterId);
            if (it != movie.morphs.end()) {
                swf::RenderShape(raster, swf::MorphAt(it->second, c->ratio / 65535.0), m, color, surface, clip,
                                 antialias);
            }
        }
        if (c->kind == swf::CharacterKind::kText || c->kind == swf::CharacterKind::kEditText) {
            DrawText(raster, c, m, color, surface, clip, antialias, {});
        }
        // Attached bitmaps and children share the depths: the lower depth is drawn first.
        auto bitmap = c->bitmaps.begin();
        for (auto& [depth, child] : c->children) {
            for (; bitmap != c->bitmaps.end() && bitmap->first < depth; ++bitmap) {
                DrawBitmap(bitmap->second, m, color);
            }
            Draw(child, m, color, level + 1);
        }
        for (; bitmap != c->bitmaps.end(); ++bitmap) {
            DrawBitmap(bitmap->second, m, color);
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
    swf::IntRect dest = surface.Bounds();
    swf::Rgba background = movie.background.value_or(swf::Rgba{255, 255, 255, 255});
    uint32_t bg = 0xFF000000u | (uint32_t{background.r} << 16) | (uint32_t{background.g} << 8) | background.b;
    for (int y = 0; y < surface.height; ++y) {
        std::fill(surface.Row(y), surface.Row(y) + surface.width, bg);
    }
    swf::Matrix view = swf::ViewMatrix(movie.stage, movie.stage, dest, swf::ScaleMode::kShowAll);
    Painter painter{player, movie, surface, dest, antialias, {}};
    painter.Draw(player.Root(), view, swf::ColorTransform{}, 0);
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
