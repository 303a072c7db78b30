// Text drawn from its fonts' glyph outlines. A glyph is an outline in EM units: at a text height of h twips it is
// scaled by h / emSquare (1024 units, or 20480 for DefineFont3) and filled in the run's colour.
#include <cmath>

#include "swf/SwfRender.h"

namespace swf {

void RenderGlyph(Rasterizer& raster,
                 const Font& font,
                 int glyph,
                 double x,
                 double y,
                 double size,
                 const Matrix& toPixels,
                 Rgba color,
                 const Surface& surface,
                 const IntRect& clip,
                 bool antialias) {
    if (glyph < 0 || static_cast<size_t>(glyph) >= font.glyphs.size() || color.a == 0) {
        return;
    }
    const Shape& outline = font.glyphs[static_cast<size_t>(glyph)];
    if (outline.edges.empty()) {
        return;
    }
    Matrix place;
    place.scaleX = place.scaleY = size / font.emSquare;
    place.translateX = x;
    place.translateY = y;
    // The outline's own fill is white: a transform that keeps nothing of it and adds the colour paints it.
    ColorTransform paint;
    paint.multR = paint.multG = paint.multB = paint.multA = 0;
    paint.addR = color.r;
    paint.addG = color.g;
    paint.addB = color.b;
    paint.addA = color.a;
    RenderShape(raster, outline, toPixels.Multiply(place), paint, surface, clip, antialias);
}

void RenderStaticText(Rasterizer& raster,
                      const Movie& movie,
                      const StaticText& text,
                      const Matrix& toPixels,
                      const ColorTransform& cx,
                      const Surface& surface,
                      const IntRect& clip,
                      bool antialias,
                      const TextSink& sink) {
    const Matrix m = toPixels.Multiply(text.matrix);
    const double scale = std::sqrt(std::abs(m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1));
    for (const TextRun& run : text.runs) {
        auto found = movie.fonts.find(run.fontId);
        if (found == movie.fonts.end() || run.glyphs.empty()) {
            continue;
        }
        const Font& font = found->second;
        const Rgba color = cx.Apply(run.color);
        if (font.HasOutlines()) {
            double x = run.x;
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                RenderGlyph(raster, font, run.glyphs[i], x, run.y, run.height, m, color, surface, clip, antialias);
                x += i < run.advances.size() ? run.advances[i] : 0;
            }
            continue;
        }
        if (!sink) {
            continue;
        }
        DeviceText out;
        for (uint16_t glyph : run.glyphs) {
            if (glyph < font.codes.size()) {
                out.text.push_back(char16_t(font.codes[glyph]));
            }
        }
        m.Apply(run.x, run.y, out.x, out.y);
        out.height = run.height * scale;
        out.color = color;
        out.fontName = font.name;
        if (!out.text.empty() && out.color.a != 0) {
            sink(out);
        }
    }
}

}  // namespace swf
