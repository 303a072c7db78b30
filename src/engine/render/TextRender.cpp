/*
 * Draws text clips. Static text goes whole to the SWF library's renderer. A text field paints its
 * background box, then its one-pixel border, then its laid-out text on top. Field text is laid out
 * line by line from the field's style runs. Each stretch of glyphs sharing a run is drawn either
 * as outlines of its embedded font or, when the run has no font, handed to the device-text sink as
 * a string with a pixel position and height. Every filled rectangle (background, border strips,
 * underlines) goes through the same rasterizer, which is reset before each shape.
 */
#include "engine/render/TextRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// One pixel in the field's coordinate units, used as the width of each border strip and the
// thickness of the underline.
constexpr double kPixel = 20;
constexpr double kUnderlineGap = 20;  // between the baseline and an underline

// Unpacks 0xRRGGBB into an opaque colour and ignores the top byte, so 0xFF8000 gives {255, 128, 0,
// 255}.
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
    // All four corners go through m, so under rotation or skew the rectangle becomes the
    // parallelogram the matrix makes rather than an axis-aligned box.
    double xy[8];
    m.Apply(r.xMin, r.yMin, xy[0], xy[1]);
    m.Apply(r.xMax, r.yMin, xy[2], xy[3]);
    m.Apply(r.xMax, r.yMax, xy[4], xy[5]);
    m.Apply(r.xMin, r.yMax, xy[6], xy[7]);
    // Reset clears whatever path the rasterizer holds from an earlier shape, so each fill covers
    // only this rectangle.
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
    // Static text is handed whole to the library; an id missing from the movie's text table draws
    // nothing.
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
    // The background goes first so the border and the text land on top of it.
    if (s.background) {
        FillRect(raster, s.box, toPixels, cx.Apply(Rgb(s.backgroundColor)), surface, area, antialias);
    }
    if (s.border) {
        // A one-pixel frame inside the box's edge.
        const double px = kPixel;
        const swf::Rect b = s.box;
        const swf::Rgba c = cx.Apply(Rgb(s.borderColor));
        // Rect fields here are xMin, xMax, yMin, yMax, so this strip spans the full width and one
        // pixel down from the top; for a box with yMin 0 it covers y 0 to 20. The next three
        // strips cover bottom, left and right and overlap at the corners.
        FillRect(raster, {b.xMin, b.xMax, b.yMin, static_cast<int32_t>(b.yMin + px)}, toPixels, c, surface, area,
                 antialias);
        FillRect(raster, {b.xMin, b.xMax, static_cast<int32_t>(b.yMax - px), b.yMax}, toPixels, c, surface, area,
                 antialias);
        FillRect(raster, {b.xMin, static_cast<int32_t>(b.xMin + px), b.yMin, b.yMax}, toPixels, c, surface, area,
                 antialias);
        FillRect(raster, {static_cast<int32_t>(b.xMax - px), b.xMax, b.yMin, b.yMax}, toPixels, c, surface, area,
                 antialias);
    }
    // Each stretch of a line in one run is drawn in that run's font, size and colour, underlined when its format
    // says so.
    const std::vector<text::StyleRun> runs = FieldStyles(clip);
    const text::RichText& rich = FieldRich(clip);
    const text::Layout layout = text::LayOut(ShownText(clip), runs);
    const double ox = s.box.xMin, oy = s.box.yMin;
    // The square root of the determinant's magnitude is the matrix's average linear scale, used
    // only for device-text height. For example, scaleX and scaleY of 0.05 with no rotation give
    // 0.05, so a size of 240 becomes 12 pixels.
    const double scale =
        std::sqrt(std::fabs(toPixels.scaleX * toPixels.scaleY - toPixels.rotateSkew0 * toPixels.rotateSkew1));
    for (const text::Line& line : layout.lines) {
        // from..to is a maximal stretch of consecutive glyphs sharing one run index; from then
        // jumps to to, so every glyph is visited once.
        for (size_t from = 0; from < line.glyphs.size();) {
            const size_t run = line.glyphs[from].run;
            size_t to = from;
            while (to < line.glyphs.size() && line.glyphs[to].run == run) {
                ++to;
            }
            // A run index past the style list takes the last style instead of reading beyond it,
            // and the format falls back to the field's own when the rich text has fewer runs.
            const text::Style& style = runs[std::min(run, runs.size() - 1)].style;
            const FieldFormat& format = run < rich.runs.size() ? rich.runs[run].format : s.format;
            const swf::Rgba color = cx.Apply(Rgb(format.color));
            const double x = ox + line.x + line.glyphs[from].x;
            const double baseline = oy + line.baseline;
            // drawn records whether anything was output, so an underline only goes under visible
            // text: a fontless run with no sink, or with a fully transparent colour, gets neither
            // text nor underline.
            bool drawn = style.font != nullptr;
            if (style.font) {
                for (size_t i = from; i < to; ++i) {
                    const text::PlacedGlyph& g = line.glyphs[i];
                    swf::RenderGlyph(raster, *style.font, g.glyph, ox + line.x + g.x, baseline, style.size, toPixels,
                                     color, surface, area, antialias);
                }
            } else if (sink && color.a != 0) {
                swf::DeviceText out;
                for (size_t i = from; i < to; ++i) {
                    out.text.push_back(line.glyphs[i].ch);
                }
                // Device text is placed by the run's starting point on the baseline, mapped to
                // pixels, and the sink receives the whole stretch as one string.
                toPixels.Apply(x, baseline, out.x, out.y);
                out.height = style.size * scale;
                out.color = color;
                out.fontName = format.font;
                sink(out);
                drawn = true;
            }
            if (drawn && format.underline) {
                // A one-pixel line a pixel under the baseline, as long as the run's glyphs and their advances.
                const text::PlacedGlyph& last = line.glyphs[to - 1];
                // The underline ends at the last glyph's position plus its advance; the ends are
                // rounded because the Rect holds integers.
                const double end = ox + line.x + last.x + last.advance;
                const swf::Rect under{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(end)),
                                      static_cast<int32_t>(std::lround(baseline + kUnderlineGap)),
                                      static_cast<int32_t>(std::lround(baseline + kUnderlineGap + kPixel))};
                FillRect(raster, under, toPixels, color, surface, area, antialias);
            }
            from = to;
        }
    }
}

}  // namespace engine
