// Anti-aliased rasterizing of the display list into 32-bit premultiplied BGRA pixels.
#include "swf/SwfRender.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

constexpr int kSubSamples = 8;

inline uint32_t Blend(uint32_t dst, uint32_t sa, uint32_t sr, uint32_t sg, uint32_t sb) {
    // src over dst, both premultiplied, channels 0..255.
    uint32_t inv = 255 - sa;
    uint32_t da = dst >> 24, dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF;
    uint32_t oa = sa + (da * inv + 127) / 255;
    uint32_t orr = sr + (dr * inv + 127) / 255;
    uint32_t og = sg + (dg * inv + 127) / 255;
    uint32_t ob = sb + (db * inv + 127) / 255;
    return (oa << 24) | (orr << 16) | (og << 8) | ob;
}

}  // namespace

IntRect IntRect::Intersect(const IntRect& o) const {
    IntRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    if (r.Empty()) {
        return {};
    }
    return r;
}

void Rasterizer::AddLine(double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || y0 == y1) {
        return;
    }
    Line l;
    if (y0 < y1) {
        l = {x0, y0, x1, y1, 0, 1};
    } else {
        l = {x1, y1, x0, y0, 0, -1};
    }
    l.dxdy = (l.x1 - l.x0) / (l.y1 - l.y0);
    lines_.push_back(l);
}

void Rasterizer::AddQuad(double x0, double y0, double cx, double cy, double x1, double y1) {
    double ddx = x0 - 2 * cx + x1, ddy = y0 - 2 * cy + y1;
    double dev = std::sqrt(ddx * ddx + ddy * ddy) / 4;
    int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(dev / 0.1))), 1, 64);
    double px = x0, py = y0;
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        double qx = u * u * x0 + 2 * u * t * cx + t * t * x1;
        double qy = u * u * y0 + 2 * u * t * cy + t * t * y1;
        AddLine(px, py, qx, qy);
        px = qx;
        py = qy;
    }
}

void Rasterizer::AddPolygon(const double* xy, int points) {
    double area = 0;
    for (int i = 0; i < points; ++i) {
        int j = (i + 1) % points;
        area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    for (int i = 0; i < points; ++i) {
        int j = (i + 1) % points;
        if (area >= 0) {
            AddLine(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
        } else {
            AddLine(xy[2 * j], xy[2 * j + 1], xy[2 * i], xy[2 * i + 1]);
        }
    }
}

void Rasterizer::Fill(const Surface& surface, const IntRect& clipIn, Rgba color, FillRule rule, bool antialias) {
    IntRect clip = clipIn.Intersect(surface.Bounds());
    if (lines_.empty() || clip.Empty() || color.a == 0) {
        return;
    }
    double minY = lines_[0].y0, maxY = lines_[0].y1;
    for (const Line& l : lines_) {
        minY = std::min(minY, l.y0);
        maxY = std::max(maxY, l.y1);
    }
    // Clamped before the conversion: coordinates far outside the surface must not overflow an int.
    int rowStart = static_cast<int>(std::floor(std::clamp<double>(minY, clip.top, clip.bottom)));
    int rowEnd = static_cast<int>(std::ceil(std::clamp<double>(maxY, clip.top, clip.bottom)));
    if (rowStart >= rowEnd) {
        return;
    }
    std::sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.y0 < b.y0; });

    const int width = clip.right - clip.left;
    area_.assign(static_cast<size_t>(width) + 2, 0.0f);
    delta_.assign(static_cast<size_t>(width) + 2, 0.0f);
    active_.clear();
    const int samples = antialias ? kSubSamples : 1;
    // The colour premultiplied once; partial coverage scales these.
    const uint32_t fullA = color.a, fullR = (color.r * fullA + 127) / 255, fullG = (color.g * fullA + 127) / 255,
                   fullB = (color.b * fullA + 127) / 255;
    const bool opaqueColor = color.a == 255;
    const uint32_t full = (fullA << 24) | (fullR << 16) | (fullG << 8) | fullB;
    const float weight = 1.0f / samples;
    const double left = clip.left, right = clip.right;
    size_t next = 0;

    for (int y = rowStart; y < rowEnd; ++y) {
        // Lines that touch this pixel row.
        while (next < lines_.size() && lines_[next].y0 < y + 1) {
            active_.push_back(&lines_[next++]);
        }
        active_.erase(std::remove_if(active_.begin(), active_.end(), [y](const Line* l) { return l->y1 <= y; }),
                      active_.end());
        if (active_.empty()) {
            continue;
        }
        int spanMin = width, spanMax = -1;
        for (int s = 0; s < samples; ++s) {
            double sy = y + (s + 0.5) / samples;
            crossings_.clear();
            for (const Line* l : active_) {
                if (sy >= l->y0 && sy < l->y1) {
                    crossings_.emplace_back(l->x0 + (sy - l->y0) * l->dxdy, l->dir);
                }
            }
            if (crossings_.size() < 2) {
                continue;
            }
            std::sort(crossings_.begin(), crossings_.end());
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings_.size(); ++i) {
                winding += crossings_[i].second;
                bool inside = rule == FillRule::kEvenOdd ? ((i + 1) & 1) != 0 : winding != 0;
                if (!inside) {
                    continue;
                }
                double xa = crossings_[i].first, xb = crossings_[i + 1].first;
                if (!antialias) {
                    // Pixels whose centres lie inside the span.
                    xa = std::ceil(xa - 0.5);
                    xb = std::ceil(xb - 0.5);
                }
                xa = std::max(xa, left);
                xb = std::min(xb, right);
                if (xb <= xa) {
                    continue;
                }
                double fa = xa - left, fb = xb - left;
                int ia = static_cast<int>(fa), ib = static_cast<int>(fb);
                if (ia == ib) {
                    area_[ia] += static_cast<float>(fb - fa) * weight;
                } else {
                    area_[ia] += static_cast<float>(ia + 1 - fa) * weight;
                    delta_[ia + 1] += weight;
                    delta_[ib] -= weight;
                    area_[ib] += static_cast<float>(fb - ib) * weight;
                }
                spanMin = std::min(spanMin, ia);
                spanMax = std::max(spanMax, ib);
            }
        }
        if (spanMax < 0) {
            continue;
        }
        uint32_t* row = surface.Row(y) + clip.left;
        float run = 0;
        const int last = std::min(spanMax, width - 1);
        for (int x = spanMin; x <= last; ++x) {
            run += delta_[x];
            float cover = run + area_[x];
            if (cover >= 0.998f) {
                // Fully covered: the colour's own pixel, blended only when the colour is translucent.
                row[x] = opaqueColor ? full : Blend(row[x], fullA, fullR, fullG, fullB);
                continue;
            }
            uint32_t c = static_cast<uint32_t>(std::max(0.0f, cover) * 255.0f + 0.5f);
            uint32_t sa = (fullA * c + 127) / 255;
            if (sa == 0) {
                continue;
            }
            row[x] = Blend(row[x], sa, (fullR * c + 127) / 255, (fullG * c + 127) / 255, (fullB * c + 127) / 255);
        }
        const size_t clearEnd = std::min(static_cast<size_t>(spanMax) + 2, area_.size());
        std::fill(area_.begin() + spanMin, area_.begin() + static_cast<ptrdiff_t>(clearEnd), 0.0f);
        std::fill(delta_.begin() + spanMin, delta_.begin() + static_cast<ptrdiff_t>(clearEnd), 0.0f);
    }
}

Matrix ViewMatrix(const Rect& stage, const Rect& view, const IntRect& dest, ScaleMode mode) {
    double vw = std::max(1, view.xMax - view.xMin), vh = std::max(1, view.yMax - view.yMin);
    double dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    double sx = dw / vw, sy = dh / vh;
    switch (mode) {
        case ScaleMode::kShowAll:
            sx = sy = std::min(sx, sy);
            break;
        case ScaleMode::kNoBorder:
            sx = sy = std::max(sx, sy);
            break;
        case ScaleMode::kExactFit:
            break;
        case ScaleMode::kNoScale: {
            double stageW = std::max(1, stage.xMax - stage.xMin);
            sx = sy = (1.0 / 20.0) * (stageW / vw);
            break;
        }
    }
    Matrix m;
    m.scaleX = sx;
    m.scaleY = sy;
    m.translateX = dest.left + (dw - vw * sx) / 2 - view.xMin * sx;
    m.translateY = dest.top + (dh - vh * sy) / 2 - view.yMin * sy;
    return m;
}

void RenderShape(Rasterizer& raster,
                 const Shape& shape,
                 const Matrix& m,
                 const ColorTransform& cx,
                 const Surface& surface,
                 const IntRect& clip,
                 bool antialias,
                 const HairlineSink& hairlines) {
    auto addEdge = [&](const Edge& e, bool reverse) {
        double x0, y0, cxp, cyp, x1, y1;
        m.Apply(e.x0, e.y0, x0, y0);
        m.Apply(e.cx, e.cy, cxp, cyp);
        m.Apply(e.x1, e.y1, x1, y1);
        if (reverse) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (e.curved) {
            raster.AddQuad(x0, y0, cxp, cyp, x1, y1);
        } else {
            raster.AddLine(x0, y0, x1, y1);
        }
    };
    for (uint32_t f = 1; f <= shape.fills.size(); ++f) {
        const FillStyle& style = shape.fills[f - 1];
        if (!style.visible) {
            continue;
        }
        raster.Reset();
        for (const Edge& e : shape.edges) {
            // An edge with the same fill on both sides lies inside the fill and is no boundary.
            if ((e.fill0 == f) != (e.fill1 == f)) {
                addEdge(e, e.fill1 == f);
            }
        }
        raster.Fill(surface, clip, cx.Apply(style.color), FillRule::kEvenOdd, antialias);
    }
    double scale = std::sqrt(std::fabs(m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1));
    for (uint32_t s = 1; s <= shape.lines.size(); ++s) {
        const LineStyle& style = shape.lines[s - 1];
        double half = std::max(1.0, style.width * scale) / 2;
        const bool hairline = hairlines && style.width * scale < 1.5;
        raster.Reset();
        for (const Edge& e : shape.edges) {
            if (e.line != s) {
                continue;
            }
            // Flatten, then one quadrilateral per segment and a square cap at every joint.
            double pts[2 * 17];
            int n = 1;
            m.Apply(e.x0, e.y0, pts[0], pts[1]);
            if (e.curved) {
                for (int i = 1; i <= 16; ++i) {
                    double t = i / 16.0, u = 1 - t;
                    double x = u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1;
                    double y = u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1;
                    m.Apply(x, y, pts[2 * n], pts[2 * n + 1]);
                    ++n;
                }
            } else {
                m.Apply(e.x1, e.y1, pts[2], pts[3]);
                n = 2;
            }
            if (hairline) {
                hairlines(std::vector<double>(pts, pts + 2 * n), cx.Apply(style.color));
                continue;
            }
            for (int i = 0; i + 1 < n; ++i) {
                double ax = pts[2 * i], ay = pts[2 * i + 1], bx = pts[2 * i + 2], by = pts[2 * i + 3];
                double dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
                if (len <= 0) {
                    continue;
                }
                double nx = -dy / len * half, ny = dx / len * half;
                double quad[8] = {ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny};
                raster.AddPolygon(quad, 4);
            }
            for (int i = 0; i < n; i += (n - 1 > 0 ? n - 1 : 1)) {
                double px = pts[2 * i], py = pts[2 * i + 1];
                double cap[8] = {px - half, py - half, px + half, py - half,
                                 px + half, py + half, px - half, py + half};
                raster.AddPolygon(cap, 4);
            }
        }
        raster.Fill(surface, clip, cx.Apply(style.color), FillRule::kNonZero, antialias);
    }
}

static void RenderDeviceText(const Movie& movie,
                             const StaticText& text,
                             const Matrix& toPixels,
                             const ColorTransform& cx,
                             const TextSink& sink) {
    const Matrix m = toPixels.Multiply(text.matrix);
    const double scale = std::sqrt(std::abs(m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1));
    for (const TextRun& run : text.runs) {
        auto font = movie.fonts.find(run.fontId);
        if (font == movie.fonts.end() || run.glyphs.empty()) {
            continue;
        }
        DeviceText out;
        for (uint16_t glyph : run.glyphs) {
            if (glyph < font->second.codes.size()) {
                out.text.push_back(char16_t(font->second.codes[glyph]));
            }
        }
        m.Apply(run.x, run.y, out.x, out.y);
        out.height = run.height * scale;
        out.color = cx.Apply(run.color);
        out.fontName = font->second.name;
        if (!out.text.empty() && out.color.a != 0) {
            sink(out);
        }
    }
}

void RenderDisplayList(const Movie& movie,
                       const DisplayList& display,
                       const Surface& surface,
                       const RenderOptions& options) {
    IntRect clip = options.dest.Intersect(options.clip).Intersect(surface.Bounds());
    if (clip.Empty()) {
        return;
    }
    if (options.paintBackground) {
        Rgba b = options.background;
        uint32_t px = 0xFF000000u | (static_cast<uint32_t>(b.r) << 16) | (static_cast<uint32_t>(b.g) << 8) | b.b;
        for (int y = clip.top; y < clip.bottom; ++y) {
            std::fill(surface.Row(y) + clip.left, surface.Row(y) + clip.right, px);
        }
    }
    Rasterizer raster;
    for (const auto& [depth, placement] : display) {
        auto it = movie.shapes.find(placement.characterId);
        if (it == movie.shapes.end()) {
            auto text = movie.texts.find(placement.characterId);
            if (text != movie.texts.end() && options.text) {
                RenderDeviceText(movie, text->second, options.view.Multiply(placement.matrix), placement.colorTransform,
                                 options.text);
            }
            continue;
        }
        RenderShape(raster, it->second, options.view.Multiply(placement.matrix), placement.colorTransform, surface,
                    clip, options.antialias, options.hairlines);
    }
}

}  // namespace swf
