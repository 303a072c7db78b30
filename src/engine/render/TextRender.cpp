#include "engine/render/TextRender.h"

#include <cmath>

namespace engine {

namespace {

swf::Rgba Rgb(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

void FillRect(swf::Rasterizer& raster,
              const swf::Rect& r,
              const swf::Matrix& m,
              swf::Rgba color,
              const swf::Surface& surface,
              const swf::IntRect& area,
              bool antialias) {
    double xy[8];
    m.Apply(r.xMin, r.yMin, xy[0], xy[1]);
    m.Apply(r.xMax, r.yMin, xy[2], xy[3]);
    m.Apply(r.xMax, r.yMax, xy[4], xy[5]);
    m.Apply(r.xMin, r.yMax, xy[6], xy[7]);
    raster.Reset();
    raster.AddPolygon(xy, 4);
    raster.Fill(surface, area, color, swf::FillRule::kNonZero, antialias);
}

}  // namespace

void DrawText(swf::Rasterizer& raster,
              Clip* clip,
              const swf::Matrix& toPixels,
              const swf::ColorTransform& cx,
              const swf::Surface& surface,
              const swf::IntRect& area,
              bool antialias,
              const swf::TextSink& sink) {
    const swf::Movie& movie = clip->player->GetMovie();
    if (clip->kind == swf::CharacterKind::kText) {
        auto it = movie.texts.find(clip->characterId);
        if (it != movie.texts.end()) {
            swf::RenderStaticText(raster, movie, it->second, toPixels, cx, surface, area, antialias, sink);
        }
        return;
    }
    if (clip->kind != swf::CharacterKind::kEditText) {
        return;
    }
    const TextFieldState& s = clip->text;
    if (s.background) {
        FillRect(raster, s.box, toPixels, cx.Apply(Rgb(s.backgroundColor)), surface, area, antialias);
    }
    if (s.border) {
        // A one-pixel frame inside the box's edge.
        const double px = 20;
        const swf::Rect b = s.box;
        const swf::Rgba c = cx.Apply(Rgb(s.borderColor));
        FillRect(raster, {b.xMin, b.xMax, b.yMin, static_cast<int32_t>(b.yMin + px)}, toPixels, c, surface, area,
                 antialias);
        FillRect(raster, {b.xMin, b.xMax, static_cast<int32_t>(b.yMax - px), b.yMax}, toPixels, c, surface, area,
                 antialias);
        FillRect(raster, {b.xMin, static_cast<int32_t>(b.xMin + px), b.yMin, b.yMax}, toPixels, c, surface, area,
                 antialias);
        FillRect(raster, {static_cast<int32_t>(b.xMax - px), b.xMax, b.yMin, b.yMax}, toPixels, c, surface, area,
                 antialias);
    }
    const text::Style style = FieldStyle(clip);
    const text::Layout layout = text::LayOut(ShownText(clip), style);
    const swf::Rgba color = cx.Apply(Rgb(s.textColor));
    const double ox = s.box.xMin, oy = s.box.yMin;
    for (const text::Line& line : layout.lines) {
        if (style.font) {
            for (const text::PlacedGlyph& g : line.glyphs) {
                swf::RenderGlyph(raster, *style.font, g.glyph, ox + line.x + g.x, oy + line.baseline, style.size,
                                 toPixels, color, surface, area, antialias);
            }
            continue;
        }
        if (!sink || line.glyphs.empty() || color.a == 0) {
            continue;
        }
        swf::DeviceText out;
        for (const text::PlacedGlyph& g : line.glyphs) {
            out.text.push_back(g.ch);
        }
        toPixels.Apply(ox + line.x, oy + line.baseline, out.x, out.y);
        out.height =
            style.size *
            std::sqrt(std::fabs(toPixels.scaleX * toPixels.scaleY - toPixels.rotateSkew0 * toPixels.rotateSkew1));
        out.color = color;
        out.fontName = "_serif";
        sink(out);
    }
}

}  // namespace engine
