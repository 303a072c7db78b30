// The drawing API of movie clips (clear, lineStyle, beginFill, moveTo, lineTo, curveTo, endFill): what a script
// draws becomes a shape of the clip, in twips, drawn under its children and counted in its bounds.
#include <algorithm>
#include <cmath>

#include "engine/display/Player.h"

namespace engine {

using avm1::Arg;
using avm1::Object;
using avm1::Value;
using avm1::Vm;

namespace {

Clip* DrawingClip(Object* self) {
    if (!self || !self->IsClip()) {
        return nullptr;
    }
    Clip* c = static_cast<Clip*>(self);
    return c->IsSprite() ? c : nullptr;
}

Drawing& DrawingOf(Clip* c) {
    if (!c->drawing) {
        c->drawing = std::make_shared<Drawing>();
    } else if (c->drawing.use_count() > 1) {
        c->drawing = std::make_shared<Drawing>(*c->drawing);  // duplicates share a drawing until one changes it
    }
    return *c->drawing;
}

void Extend(Drawing& d, double x, double y, double pad) {
    auto lo = [](double v) { return static_cast<int32_t>(std::floor(v)); };
    auto hi = [](double v) { return static_cast<int32_t>(std::ceil(v)); };
    if (!d.any) {
        d.shape.bounds = {lo(x - pad), hi(x + pad), lo(y - pad), hi(y + pad)};
        d.any = true;
        return;
    }
    swf::Rect& b = d.shape.bounds;
    b.xMin = std::min(b.xMin, lo(x - pad));
    b.xMax = std::max(b.xMax, hi(x + pad));
    b.yMin = std::min(b.yMin, lo(y - pad));
    b.yMax = std::max(b.yMax, hi(y + pad));
}

// Coordinates as the drawing stores them: twips, within what a shape record can hold.
bool ReadPoint(Vm& vm, const Value& xv, const Value& yv, double& x, double& y) {
    x = vm.ToNumber(xv) * 20;
    y = vm.ToNumber(yv) * 20;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    constexpr double kLimit = 1 << 30;
    x = std::round(std::clamp(x, -kLimit, kLimit));
    y = std::round(std::clamp(y, -kLimit, kLimit));
    return true;
}

// Edges one clip's drawing may hold: a script that draws more only moves the pen.
constexpr size_t kMaxEdges = 1u << 20;
constexpr size_t kMaxStyles = 1u << 16;

void AddEdge(Drawing& d, double cx, double cy, double x, double y, bool curved) {
    if (d.shape.edges.size() >= kMaxEdges) {
        d.penX = x;
        d.penY = y;
        return;
    }
    swf::Edge e;
    e.x0 = d.penX;
    e.y0 = d.penY;
    e.x1 = x;
    e.y1 = y;
    e.cx = curved ? cx : (d.penX + x) / 2;
    e.cy = curved ? cy : (d.penY + y) / 2;
    e.curved = curved;
    e.fill0 = d.fill;
    e.line = d.line;
    double pad = d.line ? d.shape.lines[d.line - 1].width / 2.0 : 0;
    Extend(d, d.penX, d.penY, pad);
    Extend(d, x, y, pad);
    if (curved) {
        // The curve's extreme points, where its derivative is zero.
        for (int axis = 0; axis < 2; ++axis) {
            double p0 = axis ? d.penY : d.penX, p1 = axis ? cy : cx, p2 = axis ? y : x;
            double den = p0 - 2 * p1 + p2;
            if (den != 0) {
                double t = (p0 - p1) / den;
                if (t > 0 && t < 1) {
                    double u = 1 - t;
                    double px = u * u * d.penX + 2 * u * t * cx + t * t * x;
                    double py = u * u * d.penY + 2 * u * t * cy + t * t * y;
                    Extend(d, px, py, pad);
                }
            }
        }
    }
    d.shape.edges.push_back(e);
    d.penX = x;
    d.penY = y;
}

// A fill's outline is closed back to where it started.
void CloseFill(Drawing& d) {
    if (d.fill && (d.penX != d.startX || d.penY != d.startY)) {
        uint32_t line = d.line;
        d.line = 0;
        AddEdge(d, 0, 0, d.startX, d.startY, false);
        d.line = line;
    }
}

swf::Rgba ColorArg(Vm& vm, const std::vector<Value>& a, size_t rgbAt, size_t alphaAt) {
    uint32_t rgb = avm1::ToUint32(vm.ToNumber(Arg(a, rgbAt)));
    double alpha = alphaAt < a.size() && !a[alphaAt].IsUndefined() ? vm.ToNumber(a[alphaAt]) : 100;
    if (std::isnan(alpha)) {
        alpha = 0;
    }
    alpha = std::clamp(alpha, 0.0, 100.0);
    return swf::Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
                     static_cast<uint8_t>(std::lround(alpha * 255 / 100))};
}

Value DrawClear(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = DrawingClip(self)) {
        c->drawing.reset();
    }
    return {};
}

Value DrawLineStyle(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = DrawingClip(self);
    if (!c) {
        return {};
    }
    Drawing& d = DrawingOf(c);
    double thickness = a.empty() ? NAN : vm.ToNumber(a[0]);
    if (std::isnan(thickness)) {
        d.line = 0;  // no argument: lines are not drawn
        return {};
    }
    swf::LineStyle style;
    style.width = static_cast<uint16_t>(std::clamp(thickness, 0.0, 255.0) * 20);
    style.color = ColorArg(vm, a, 1, 2);
    // Past the bound the newest style is replaced instead of adding one more.
    if (d.shape.lines.size() >= kMaxStyles) {
        d.shape.lines.back() = style;
    } else {
        d.shape.lines.push_back(style);
    }
    d.line = static_cast<uint32_t>(d.shape.lines.size());
    return {};
}

void StartFill(Drawing& d, const swf::FillStyle& style) {
    CloseFill(d);
    if (d.shape.fills.size() >= kMaxStyles) {
        d.shape.fills.back() = style;
    } else {
        d.shape.fills.push_back(style);
    }
    d.fill = static_cast<uint32_t>(d.shape.fills.size());
    d.startX = d.penX;
    d.startY = d.penY;
}

Value DrawBeginFill(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = DrawingClip(self);
    if (!c) {
        return {};
    }
    Drawing& d = DrawingOf(c);
    if (a.empty() || a[0].IsUndefined()) {
        CloseFill(d);
        d.fill = 0;
        return {};
    }
    swf::FillStyle style;
    style.color = ColorArg(vm, a, 0, 1);
    StartFill(d, style);
    return {};
}

// The matrix a script gives a gradient, as the gradient square's (twips) mapping into the clip: the "box" form
// (x, y, w, h and a rotation r), a flash.geom.Matrix (a, b, c, d, tx, ty over the square in pixels) or the 3 x 3
// form (a, b, d, e, g, h over a square of side 1).
swf::Matrix GradientMatrix(Vm& vm, const Value& v) {
    constexpr double kSquare = 32768;  // twips across the gradient square
    swf::Matrix m;
    m.scaleX = m.scaleY = 20.0 * 100 / kSquare;  // no matrix: a 100-pixel square at the origin
    if (!v.IsObject()) {
        return m;
    }
    Object* o = v.object;
    auto num = [&](const char* name) {
        double d = vm.ToNumber(vm.GetMember(o, name));
        return std::isfinite(d) ? std::clamp(d, -1e9, 1e9) : 0.0;
    };
    if (vm.ToString(vm.GetMember(o, "matrixType")) == "box") {
        const double x = num("x"), y = num("y"), w = num("w"), h = num("h"), r = num("r");
        const double sx = w * 20 / kSquare, sy = h * 20 / kSquare;
        m.scaleX = sx * std::cos(r);
        m.rotateSkew0 = sx * std::sin(r);
        m.rotateSkew1 = -sy * std::sin(r);
        m.scaleY = sy * std::cos(r);
        m.translateX = (x + w / 2) * 20;
        m.translateY = (y + h / 2) * 20;
    } else if (!vm.GetMember(o, "tx").IsUndefined()) {
        m.scaleX = num("a");
        m.rotateSkew0 = num("b");
        m.rotateSkew1 = num("c");
        m.scaleY = num("d");
        m.translateX = num("tx") * 20;
        m.translateY = num("ty") * 20;
    } else {
        m.scaleX = num("a") * 20 / kSquare;
        m.rotateSkew0 = num("b") * 20 / kSquare;
        m.rotateSkew1 = num("d") * 20 / kSquare;
        m.scaleY = num("e") * 20 / kSquare;
        m.translateX = num("g") * 20;
        m.translateY = num("h") * 20;
    }
    return m;
}

// beginGradientFill(type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod, focalPointRatio):
// up to 15 stops, as many as all three arrays hold. Without a known type or any stop the fill ends instead.
Value DrawBeginGradientFill(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = DrawingClip(self);
    if (!c) {
        return {};
    }
    Drawing& d = DrawingOf(c);
    const std::string type = vm.ToString(Arg(a, 0));
    Value colors = Arg(a, 1), alphas = Arg(a, 2), ratios = Arg(a, 3);
    auto length = [&](const Value& v) {
        return v.IsObject() ? std::clamp(vm.ToNumber(vm.GetMember(v.object, "length")), 0.0, 15.0) : 0.0;
    };
    const int count = static_cast<int>(std::min({length(colors), length(alphas), length(ratios)}));
    if ((type != "linear" && type != "radial") || count == 0) {
        CloseFill(d);
        d.fill = 0;
        return {};
    }
    swf::FillStyle style;
    swf::Gradient& g = style.gradient;
    int sr = 0, sg = 0, sb = 0, sa = 0;
    for (int i = 0; i < count; ++i) {
        const std::string key = std::to_string(i);
        std::vector<Value> stop = {vm.GetMember(colors.object, key), vm.GetMember(alphas.object, key)};
        swf::GradientStop s;
        s.color = ColorArg(vm, stop, 0, 1);
        const double ratio = vm.ToNumber(vm.GetMember(ratios.object, key));
        s.ratio = static_cast<uint8_t>(std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 255.0));
        g.stops.push_back(s);
        sr += s.color.r;
        sg += s.color.g;
        sb += s.color.b;
        sa += s.color.a;
    }
    style.color = {static_cast<uint8_t>(sr / count), static_cast<uint8_t>(sg / count), static_cast<uint8_t>(sb / count),
                   static_cast<uint8_t>(sa / count)};
    style.matrix = GradientMatrix(vm, Arg(a, 4));
    const std::string spread = vm.ToString(Arg(a, 5));
    g.spread = spread == "reflect" ? swf::SpreadMode::kReflect
                                   : (spread == "repeat" ? swf::SpreadMode::kRepeat : swf::SpreadMode::kPad);
    g.interpolation = vm.ToString(Arg(a, 6)) == "linearRGB" ? swf::Interpolation::kLinearRgb : swf::Interpolation::kRgb;
    double focal = a.size() > 7 ? vm.ToNumber(a[7]) : 0;
    g.focalPoint = std::isnan(focal) ? 0 : std::clamp(focal, -1.0, 1.0);
    style.kind = type == "linear"
                     ? swf::FillKind::kLinearGradient
                     : (g.focalPoint != 0 ? swf::FillKind::kFocalGradient : swf::FillKind::kRadialGradient);
    StartFill(d, style);
    return {};
}

// beginBitmapFill(bitmap, matrix, repeat, smoothing): the BitmapData's pixels as they are now. Anything else as
// the bitmap gives an invisible fill, so that the outline still counts in the bounds.
Value DrawBeginBitmapFill(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = DrawingClip(self);
    if (!c) {
        return {};
    }
    swf::FillStyle style;
    style.kind = swf::FillKind::kBitmap;
    Value bitmap = Arg(a, 0);
    style.bitmap = bitmap.IsObject() ? BitmapDataPixels(vm, bitmap.object) : nullptr;
    style.visible = style.bitmap != nullptr;
    // The matrix maps bitmap pixels into the clip's pixels: scaled by 20 into twips.
    style.matrix.scaleX = style.matrix.scaleY = 20;
    Value matrix = Arg(a, 1);
    if (matrix.IsObject()) {
        auto num = [&](const char* name, double fallback) {
            Value v = vm.GetMember(matrix.object, name);
            double d = v.IsUndefined() ? fallback : vm.ToNumber(v);
            return std::isfinite(d) ? std::clamp(d, -1e9, 1e9) : 0.0;
        };
        style.matrix.scaleX = num("a", 1) * 20;
        style.matrix.rotateSkew0 = num("b", 0) * 20;
        style.matrix.rotateSkew1 = num("c", 0) * 20;
        style.matrix.scaleY = num("d", 1) * 20;
        style.matrix.translateX = num("tx", 0) * 20;
        style.matrix.translateY = num("ty", 0) * 20;
    }
    style.repeat = a.size() > 2 && !a[2].IsUndefined() ? vm.ToBool(a[2]) : true;
    style.smooth = a.size() > 3 && !a[3].IsUndefined() ? vm.ToBool(a[3]) : false;
    StartFill(DrawingOf(c), style);
    return {};
}

Value DrawMoveTo(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = DrawingClip(self);
    double x, y;
    if (!c || a.size() < 2 || !ReadPoint(vm, a[0], a[1], x, y)) {
        return {};
    }
    Drawing& d = DrawingOf(c);
    CloseFill(d);
    d.penX = d.startX = x;
    d.penY = d.startY = y;
    return {};
}

Value DrawLineTo(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = DrawingClip(self);
    double x, y;
    if (!c || a.size() < 2 || !ReadPoint(vm, a[0], a[1], x, y)) {
        return {};
    }
    vm.Charge();
    AddEdge(DrawingOf(c), 0, 0, x, y, false);
    return {};
}

Value DrawCurveTo(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = DrawingClip(self);
    double cx, cy, x, y;
    if (!c || a.size() < 4 || !ReadPoint(vm, a[0], a[1], cx, cy) || !ReadPoint(vm, a[2], a[3], x, y)) {
        return {};
    }
    vm.Charge();
    AddEdge(DrawingOf(c), cx, cy, x, y, true);
    return {};
}

Value DrawEndFill(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = DrawingClip(self)) {
        if (c->drawing) {
            Drawing& d = DrawingOf(c);
            CloseFill(d);
            d.fill = 0;
        }
    }
    return {};
}

}  // namespace

void Player::InstallDrawing(Object* proto) {
    Vm& vm = *vm_;
    struct {
        const char* name;
        avm1::NativeFn fn;
    } methods[] = {{"clear", DrawClear},
                   {"lineStyle", DrawLineStyle},
                   {"beginFill", DrawBeginFill},
                   {"beginGradientFill", DrawBeginGradientFill},
                   {"beginBitmapFill", DrawBeginBitmapFill},
                   {"moveTo", DrawMoveTo},
                   {"lineTo", DrawLineTo},
                   {"curveTo", DrawCurveTo},
                   {"endFill", DrawEndFill}};
    for (const auto& m : methods) {
        vm.NewNative(m.name, m.fn, proto, avm1::kDontEnum | avm1::kDontDelete);
    }
}

}  // namespace engine
