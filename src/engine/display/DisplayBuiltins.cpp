// MovieClip, Button, TextField, Stage, Key and Mouse as scripts see them.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/avm1/NativeStore.h"
#include "engine/display/Player.h"

namespace engine {

using avm1::Arg;
using avm1::Kind;
using avm1::Object;
using avm1::Value;
using avm1::Vm;

namespace {

Player* g_unused = nullptr;

// Null-safe: gives null both for null and for objects that are not clips.
Clip* AsClip(Object* self) {
    return self && self->IsClip() ? static_cast<Clip*>(self) : nullptr;
}

// Turns a frame argument into a 0-based frame index, or -1 when there is none. c may be replaced:
// for "path:frame" it becomes the clip the path names, so the caller's goto acts on that clip.
int FrameArg(Vm& vm, Clip*& c, const Value& v) {
    if (v.IsString()) {
        // "path:frame" names the frame of another clip.
        size_t colon = v.text.rfind(':');
        if (colon != std::string::npos) {
            avm1::ClipObject* other = vm.ResolveClipPath(c, v.text.substr(0, colon));
            // The path must name a sprite; anything else gives no frame.
            if (!other || !other->IsSprite()) {
                return -1;
            }
            c = static_cast<Clip*>(other);
            return FrameArg(vm, c, Value::String(v.text.substr(colon + 1)));
        }
        // A label is tried before a number, so a label named "3" wins over frame 3.
        int f = c->FrameForLabel(v.text);
        if (f >= 0) {
            return f;
        }
    }
    if (v.IsString()) {
        // Frame numbers wrap as 32-bit integers.
        return static_cast<int32_t>(static_cast<uint32_t>(avm1::ToInt32(vm.ToNumber(v))) - 1u);
    }
    int32_t frame = -1;
    // All other values are left to the VM's own frame conversion.
    return vm.FrameOfValue(c, v, frame) ? frame : -1;
}

Value McPlay(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(self)) {
        c->Play();
    }
    return {};
}

Value McStop(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(self)) {
        c->Stop();
    }
    return {};
}

Value McGotoAndPlay(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(self)) {
        // Goes to the frame on whichever clip FrameArg settles on, which may be a different clip
        // for "path:frame".
        int f = FrameArg(vm, c, Arg(a, 0));
        if (f >= 0) {
            c->GotoFrame(f, true);
        }
    }
    return {};
}

Value McGotoAndStop(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(self)) {
        int f = FrameArg(vm, c, Arg(a, 0));
        if (f >= 0) {
            c->GotoFrame(f, false);
        }
    }
    return {};
}

Value McNextFrame(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(self)) {
        c->NextFrame();
    }
    return {};
}

Value McPrevFrame(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(self)) {
        c->PrevFrame();
    }
    return {};
}

Value McGetDepth(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    return c ? Value::Number(c->depth) : Value{};
}

// createEmptyMovieClip(name, depth) needs both arguments, and a NaN depth creates nothing.
// Character id 0 is what McBytesTotal later uses to recognise a script-made clip.
Value McCreateEmpty(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c || a.size() < 2) {
        return {};
    }
    double depth = vm.ToNumber(a[1]);
    if (std::isnan(depth)) {
        return {};
    }
    Clip* child = c->player->NewClip(c, swf::CharacterKind::kSprite, 0, avm1::ToInt32(depth));
    child->name = vm.ToString(a[0]);
    c->player->Initialize(child, nullptr);
    return Value::Obj(child);
}

// attachMovie(id, name, depth[, init]): the id is an export name. It is looked up exactly first,
// then without regard to case, taking the first case-insensitive match in the export table's
// order.
Value McAttachMovie(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c || a.size() < 3) {
        return {};
    }
    std::string id = vm.ToString(a[0]);
    const swf::Movie& movie = c->player->GetMovie();
    auto it = movie.exports.find(id);
    if (it == movie.exports.end()) {
        for (auto e = movie.exports.begin(); e != movie.exports.end(); ++e) {
            std::string x = e->first, y = id;
            std::transform(x.begin(), x.end(), x.begin(), ::tolower);
            std::transform(y.begin(), y.end(), y.begin(), ::tolower);
            if (x == y) {
                it = e;
                break;
            }
        }
    }
    // The export must name a sprite; other exported characters attach nothing.
    if (it == movie.exports.end() || !movie.sprites.count(it->second)) {
        return {};
    }
    double depth = vm.ToNumber(a[2]);
    if (std::isnan(depth)) {
        return {};
    }
    Clip* child = c->player->NewClip(c, swf::CharacterKind::kSprite, it->second, avm1::ToInt32(depth));
    child->name = vm.ToString(a[1]);
    Value init = Arg(a, 3);
    // Only an object is passed on as init; any other fourth argument is ignored.
    c->player->Initialize(child, init.IsObject() ? init.object : nullptr);
    return Value::Obj(child);
}

// duplicateMovieClip(name, depth[, init]): a clip without a parent, such as the root, cannot be
// duplicated.
Value McDuplicate(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c || !c->parent || a.size() < 2) {
        return {};
    }
    std::string name = vm.ToString(a[0]);  // the name is read before the depth
    double depth = vm.ToNumber(a[1]);
    if (std::isnan(depth)) {
        return {};
    }
    c->Duplicate(name, avm1::ToInt32(depth));
    // The copy is found at the given depth in the parent after Duplicate. If nothing is there,
    // undefined is returned and init is not applied.
    auto it = c->parent->children.find(avm1::ToInt32(depth));
    if (it == c->parent->children.end()) {
        return {};
    }
    Value init = Arg(a, 2);
    if (init.IsObject()) {
        // Every key the init object enumerates is copied onto the new clip as a member.
        for (const std::string& k : vm.EnumerateKeys(init.object)) {
            vm.SetMember(it->second, k, vm.GetMember(init.object, k));
        }
    }
    return Value::Obj(it->second);
}

Value McRemove(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(self)) {
        c->RemoveClip();
    }
    return {};
}

// swapDepths(target): the target is a sibling clip or a depth. A clip that has a different parent
// is refused.
Value McSwapDepths(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c || !c->parent || a.empty()) {
        return {};
    }
    Clip* parent = c->parent;
    int target;
    if (a[0].IsObject() && a[0].object->IsClip()) {
        Clip* other = static_cast<Clip*>(a[0].object);
        if (other->parent != parent) {
            return {};
        }
        target = other->depth;
    } else {
        double d = vm.ToNumber(a[0]);
        if (std::isnan(d)) {
            return {};
        }
        target = avm1::ClampToInt(d);
    }
    // Swapping with its own depth does nothing.
    if (target == c->depth) {
        return {};
    }
    auto it = parent->children.find(target);
    Clip* other = it == parent->children.end() ? nullptr : it->second;
    // Example: c at depth 5 and d at depth 10; swapDepths(10) erases 5, moves d to 5 and c to 10.
    // With no clip at the target, c just moves and its old depth is left empty. Both moved clips
    // are marked as no longer placed by the timeline.
    parent->children.erase(c->depth);
    if (other) {
        parent->children.erase(target);
        other->depth = c->depth;
        other->fromTimeline = false;
        parent->children[other->depth] = other;
    }
    c->depth = target;
    c->fromTimeline = false;
    parent->children[target] = c;
    return {};
}

// Gives one more than the deepest child, and at least 0; children only at negative depths give 0.
// The int64 keeps a child at 2147483647 from wrapping: the answer is 2147483648.
Value McNextHighestDepth(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c) {
        return {};
    }
    int64_t next = 0;
    for (auto& [d, child] : c->children) {
        if (d >= next) {
            next = int64_t{d} + 1;
        }
    }
    return Value::Number(static_cast<double>(next));
}

Value McInstanceAtDepth(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c) {
        return {};
    }
    double d = vm.ToNumber(Arg(a, 0));
    if (std::isnan(d)) {
        return {};
    }
    auto it = c->children.find(avm1::ClampToInt(d));
    if (it == c->children.end()) {
        return {};
    }
    // Objects scripts cannot reach (shapes, static text) answer with their parent.
    swf::CharacterKind k = it->second->kind;
    if (k != swf::CharacterKind::kSprite && k != swf::CharacterKind::kButton && k != swf::CharacterKind::kEditText) {
        return Value::Obj(c);
    }
    return Value::Obj(it->second);
}

// Serves both getBytesLoaded and getBytesTotal, so the two always agree: the movie's file length,
// or 0 for a clip made by createEmptyMovieClip.
Value McBytesTotal(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c) {
        return {};
    }
    // A clip a script made empty loaded nothing.
    bool madeEmpty = c->parent && c->characterId == 0 && c->kind == swf::CharacterKind::kSprite;
    return Value::Number(madeEmpty ? 0 : c->player->GetMovie().fileLength);
}

Value McGetSwfVersion(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    return c ? Value::Number(c->player->GetMovie().version) : Value{};
}

// blendMode: a name, or a number 1..14 standing for one; anything else leaves it as it is.
const char* const kBlendModes[] = {"normal", "layer",    "multiply", "screen", "lighten", "darken",  "difference",
                                   "add",    "subtract", "invert",   "alpha",  "erase",   "overlay", "hardlight"};

// blendMode is stored as an index into kBlendModes.
Value McBlendModeGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(vm.LiveClip(self));
    return c ? Value::String(kBlendModes[c->blendMode]) : Value{};
}

Value McBlendModeSet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(vm.LiveClip(self));
    if (!c || a.empty()) {
        return {};
    }
    // Numbers are 1-based, so 3 sets "multiply" (index 2). Fractions and numbers outside 1..14 are
    // ignored. Strings must match a name exactly; an unmatched name is ignored.
    if (a[0].IsNumber()) {
        double d = a[0].number;
        if (d >= 1 && d <= 14 && d == std::trunc(d)) {
            c->blendMode = static_cast<uint8_t>(d - 1);
        }
        return {};
    }
    std::string name = vm.ToString(a[0]);
    for (size_t i = 0; i < std::size(kBlendModes); ++i) {
        if (name == kBlendModes[i]) {
            c->blendMode = static_cast<uint8_t>(i);
        }
    }
    return {};
}

Value McCacheAsBitmapGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(vm.LiveClip(self));
    return c ? Value::Bool(c->cacheAsBitmap) : Value{};
}

Value McCacheAsBitmapSet(Vm& vm, Object* self, std::vector<Value>& a) {
    if (Clip* c = AsClip(vm.LiveClip(self)); c && !a.empty()) {
        c->cacheAsBitmap = vm.ToBool(a[0]);
    }
    return {};
}

// filters: no filter is drawn, so a clip reads back a new empty list.
Value McFiltersGet(Vm& vm, Object* self, std::vector<Value>& a) {
    // Each read gives a new array, and the installed setter is Nothing, so changes to filters
    // never stick.
    return AsClip(vm.LiveClip(self)) ? Value::Obj(vm.NewArray()) : Value{};
}

// Composes the matrices from the clip up to, but not including, the root, giving the clip's matrix
// in the root's space. Callers that need stage coordinates combine the root's matrix themselves,
// as StageMatrix and hitTest's stageBox do.
swf::Matrix GlobalMatrix(Clip* c) {
    swf::Matrix m;
    for (Clip* p = c; p && p->parent; p = p->parent) {
        m = p->matrix.Multiply(m);
    }
    return m;
}

// getBounds(space) and getRect(space): the clip's local bounds in pixels, carried into another
// clip's space when a clip other than itself is given.
Value McGetBounds(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c) {
        return {};
    }
    swf::Rect r = c->LocalBounds();
    Object* o = vm.NewObject();
    // Bounds that are all zero are treated as empty.
    bool empty = r.xMin == 0 && r.xMax == 0 && r.yMin == 0 && r.yMax == 0;
    Value space = Arg(a, 0);
    if (empty) {
        // The empty bounds are 0x7FFFFFF twips on every side; carried into another clip's space by the player's
        // single-precision matrix they become 2^27 twips.
        bool other = space.IsObject() && space.object->IsClip() && space.object != c;
        // In pixels that is 134217727 / 20 = 6710886.35 in the clip's own space and 134217728 / 20
        // = 6710886.4 in another clip's space.
        double edge = other ? 134217728.0 / 20 : 134217727.0 / 20;
        for (const char* side : {"xMin", "xMax", "yMin", "yMax"}) {
            vm.SetMember(o, side, Value::Number(edge));
        }
        return Value::Obj(o);
    }
    if (space.IsObject() && space.object->IsClip() && space.object != c) {
        // The four corners are carried to root space and then into the target's space. The box
        // around them is kept in whole twips, truncated toward zero, before conversion back to
        // pixels.
        swf::Matrix toGlobal = GlobalMatrix(c);
        r = swf::Rect{};
        swf::Rect local = c->LocalBounds();
        double xs[4], ys[4];
        toGlobal.Apply(local.xMin, local.yMin, xs[0], ys[0]);
        toGlobal.Apply(local.xMax, local.yMin, xs[1], ys[1]);
        toGlobal.Apply(local.xMin, local.yMax, xs[2], ys[2]);
        toGlobal.Apply(local.xMax, local.yMax, xs[3], ys[3]);
        // Into the target space: the inverse of its global matrix (translation and scale only).
        swf::Matrix t = GlobalMatrix(static_cast<Clip*>(space.object));
        for (int i = 0; i < 4; ++i) {
            xs[i] = t.scaleX ? (xs[i] - t.translateX) / t.scaleX : xs[i];
            ys[i] = t.scaleY ? (ys[i] - t.translateY) / t.scaleY : ys[i];
        }
        r.xMin = static_cast<int32_t>(*std::min_element(xs, xs + 4));
        r.xMax = static_cast<int32_t>(*std::max_element(xs, xs + 4));
        r.yMin = static_cast<int32_t>(*std::min_element(ys, ys + 4));
        r.yMax = static_cast<int32_t>(*std::max_element(ys, ys + 4));
    }
    // Twips to pixels, at 20 twips a pixel.
    vm.SetMember(o, "xMin", Value::Number(r.xMin / 20.0));
    vm.SetMember(o, "xMax", Value::Number(r.xMax / 20.0));
    vm.SetMember(o, "yMin", Value::Number(r.yMin / 20.0));
    vm.SetMember(o, "yMax", Value::Number(r.yMax / 20.0));
    return Value::Obj(o);
}

namespace {

// Inverts a 2x3 affine matrix, failing on a zero or non-finite determinant. Example: scale 2 with
// translation (40, 0) inverts to scale 0.5 with translation (-20, 0).
bool Invert(const swf::Matrix& m, swf::Matrix& out) {
    double det = m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1;
    if (det == 0 || !std::isfinite(det)) {
        return false;
    }
    out.scaleX = m.scaleY / det;
    out.scaleY = m.scaleX / det;
    out.rotateSkew0 = -m.rotateSkew0 / det;
    out.rotateSkew1 = -m.rotateSkew1 / det;
    out.translateX = -(out.scaleX * m.translateX + out.rotateSkew1 * m.translateY);
    out.translateY = -(out.rotateSkew0 * m.translateX + out.scaleY * m.translateY);
    return true;
}

// The box around a rectangle carried through a matrix.
std::array<double, 4> BoxThrough(const swf::Matrix& m, double x0, double x1, double y0, double y1) {
    double xs[4], ys[4];
    m.Apply(x0, y0, xs[0], ys[0]);
    m.Apply(x1, y0, xs[1], ys[1]);
    m.Apply(x0, y1, xs[2], ys[2]);
    m.Apply(x1, y1, xs[3], ys[3]);
    return {*std::min_element(xs, xs + 4), *std::max_element(xs, xs + 4), *std::min_element(ys, ys + 4),
            *std::max_element(ys, ys + 4)};
}

// Whether (x, y) in the shape's space lies in one of its fills or on one of its lines. A fill holds the point
// when the edges bounding it wind around the point: a ray to the right crossing an edge counts one way for the
// style on the edge's left and the other way for the style on its right. Curves are followed in short pieces.
bool ShapeHolds(const swf::Shape& shape, double x, double y) {
    // Keeps one parity bit per fill style. Each crossing flips the bit, so a style holds the point
    // when an odd number of its edges cross the ray.
    std::map<uint32_t, int> winding;
    auto crossing = [&](double ax, double ay, double bx, double by, uint32_t fill0, uint32_t fill1) {
        // Half-open test: an edge counts only when one end is at or above y and the other is
        // below. A ray through a shared vertex is therefore counted once, and horizontal edges
        // never count.
        if ((ay <= y) == (by <= y)) {
            return;
        }
        // cx is where the edge meets the ray; only crossings strictly right of the point count.
        // Example: edge (0,0)-(0,100) and point (-5, 50) give cx = 0 > -5, so both styles on that
        // edge flip.
        double cx = ax + (y - ay) * (bx - ax) / (by - ay);
        if (cx <= x) {
            return;
        }
        if (fill0) {
            winding[fill0] ^= 1;
        }
        if (fill1) {
            winding[fill1] ^= 1;
        }
    };
    // Tests whether the point lies within half a line width of the segment, measured to the
    // nearest point on it, with t clamped to the segment's ends.
    auto nearLine = [&](double ax, double ay, double bx, double by, double half) {
        double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
        double px = ax + t * dx - x, py = ay + t * dy - y;
        return px * px + py * py <= half * half;
    };
    constexpr int kPieces = 16;
    for (const swf::Edge& e : shape.edges) {
        double half = 0;
        // Line styles are 1-based, with 0 meaning none. Half a width is at least 10 twips, so even
        // hairlines catch points within half a pixel.
        if (e.line && e.line <= shape.lines.size()) {
            half = std::max(shape.lines[e.line - 1].width / 2.0, 10.0);
        }
        // An edge with the same fill on both sides and no line can neither change a winding nor be
        // hit, so it is skipped.
        if (e.fill0 == e.fill1 && !half) {
            continue;
        }
        double px = e.x0, py = e.y0;
        int pieces = e.curved ? kPieces : 1;
        for (int i = 1; i <= pieces; ++i) {
            double t = static_cast<double>(i) / pieces, u = 1 - t;
            // The point on the quadratic Bézier at t. A straight edge takes one piece straight to
            // its end.
            double qx = e.curved ? u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1 : e.x1;
            double qy = e.curved ? u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1 : e.y1;
            if (e.fill0 != e.fill1) {
                crossing(px, py, qx, qy, e.fill0, e.fill1);
            }
            if (half && nearLine(px, py, qx, qy, half)) {
                return true;
            }
            px = qx;
            py = qy;
        }
    }
    for (const auto& [style, count] : winding) {
        if (count != 0) {
            return true;
        }
    }
    return false;
}

// Whether (x, y) in a static text's placement lies in one of its glyphs' outlines; text in a device font (no
// outlines) counts by the box of each run (its advances wide, its height up from the baseline).
bool StaticTextHolds(const swf::Movie& movie, const swf::StaticText& text, double x, double y) {
    // The point is first carried back through the text's own matrix; a text whose matrix cannot be
    // inverted holds nothing.
    swf::Matrix inverse;
    if (!Invert(text.matrix, inverse)) {
        return false;
    }
    double tx, ty;
    inverse.Apply(x, y, tx, ty);
    for (const swf::TextRun& run : text.runs) {
        auto found = movie.fonts.find(run.fontId);
        // Runs with an unknown font or a zero height are skipped.
        if (found == movie.fonts.end() || run.height == 0) {
            continue;
        }
        const swf::Font& font = found->second;
        // Glyph outlines are in the font's em square. A run 240 twips high in a 1024-unit em has
        // scale 0.234, and the point, offset from the glyph's origin, is divided by it.
        const double scale = run.height / font.emSquare;
        double at = run.x;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            // A glyph without an advance advances 0. Glyph indexes outside the font hold nothing
            // but still advance.
            const double advance = i < run.advances.size() ? run.advances[i] : 0;
            if (!font.HasOutlines()) {
                if (tx >= at && tx <= at + advance && ty <= run.y && ty >= run.y - run.height) {
                    return true;
                }
            } else if (run.glyphs[i] < font.glyphs.size() &&
                       ShapeHolds(font.glyphs[run.glyphs[i]], (tx - at) / scale, (ty - run.y) / scale)) {
                return true;
            }
            at += advance;
        }
    }
    return false;
}

bool ClipShapeHolds(Clip* c, const swf::Matrix& rootToParent, double x, double y, int level, bool asMask = false);

// Whether a point in the root's space falls on what a mask draws (the mask placed in its own parent).
bool MaskHolds(Clip* mask, const swf::Matrix& rootToParent, double x, double y, int level) {
    // Raises the level so that chains of masks count toward the depth limit; asMask lets the
    // mask's own shapes count.
    return ClipShapeHolds(mask, rootToParent, x, y, level + 1, true);
}

// The same for a mask set with setMask, which may sit anywhere in the tree.
bool ScriptMaskHolds(Clip* mask, double x, double y, int level) {
    swf::Matrix toParent;
    // Root points are carried into the mask's parent by inverting that parent's global matrix. A
    // mask with no parent uses the identity.
    if (mask->parent && !Invert(GlobalMatrix(mask->parent), toParent)) {
        return false;
    }
    return MaskHolds(mask, toParent, x, y, level);
}

// Whether a point in the root's space falls on what the clip or one of its children draws, where its masks let
// it show. A mask's own shapes count only for what it masks (`asMask`), not as content.
bool ClipShapeHolds(Clip* c, const swf::Matrix& rootToParent, double x, double y, int level, bool asMask) {
    // level caps recursion at 256, so deep trees and cycles through masks both end.
    if (c->removed || level > 256) {
        return false;
    }
    if (!asMask) {
        // A clip that masks another is not content when reached below the top (level > 0). When
        // hitTest is called on it directly, at level 0, its shapes still count.
        if (level > 0 && c->MasksAnother()) {
            return false;
        }
        if (Clip* mask = c->LiveMask(); mask && !ScriptMaskHolds(mask, x, y, level)) {
            return false;
        }
    }
    // toLocal carries root points into c's space: the parent's mapping followed by the inverse of
    // c's matrix.
    swf::Matrix toLocal = rootToParent;
    if (c->parent) {  // the root's own matrix is not undone: points are in its space
        swf::Matrix inverse;
        if (!Invert(c->matrix, inverse)) {
            return false;
        }
        toLocal = inverse.Multiply(rootToParent);
    }
    double lx, ly;
    toLocal.Apply(x, y, lx, ly);
    const swf::Movie& movie = c->player->GetMovie();
    if (c->drawing && !c->drawing->shape.edges.empty()) {
        const Drawing& d = *c->drawing;
        // An open fill, whose pen is not back at its start, is tested on a copy closed with a
        // straight edge; the drawing itself is not changed.
        if (d.fill && (d.penX != d.startX || d.penY != d.startY)) {
            // A fill still being drawn counts as closed back to where it began.
            swf::Shape closed = d.shape;
            swf::Edge e;
            e.x0 = d.penX;
            e.y0 = d.penY;
            e.x1 = e.cx = d.startX;
            e.y1 = e.cy = d.startY;
            e.fill0 = d.fill;
            closed.edges.push_back(e);
            if (ShapeHolds(closed, lx, ly)) {
                return true;
            }
        } else if (ShapeHolds(d.shape, lx, ly)) {
            return true;
        }
    }
    if (c->kind == swf::CharacterKind::kShape) {
        auto it = movie.shapes.find(c->characterId);
        if (it != movie.shapes.end() && ShapeHolds(it->second, lx, ly)) {
            return true;
        }
    } else if (c->kind == swf::CharacterKind::kText) {
        auto it = movie.texts.find(c->characterId);
        if (it != movie.texts.end() && StaticTextHolds(movie, it->second, lx, ly)) {
            return true;
        }
    } else if (c->kind == swf::CharacterKind::kMorphShape) {
        auto it = movie.morphs.find(c->characterId);
        // Morph shapes are tested at their current ratio, where 65535 is the end shape.
        if (it != movie.morphs.end() && ShapeHolds(swf::MorphAt(it->second, c->ratio / 65535.0), lx, ly)) {
            return true;
        }
    } else if (c->kind != swf::CharacterKind::kSprite && c->kind != swf::CharacterKind::kButton) {
        // Any other kind of character is tested against its local box, edges included.
        swf::Rect r = c->LocalBounds();
        if (lx >= r.xMin && lx <= r.xMax && ly >= r.yMin && ly <= r.yMax) {
            return true;
        }
    }
    // A clipping layer is no content itself; the children at depths up to its clip depth count only where it
    // holds the point (clipping layers nest: the innermost one reached is checked, the outer ones before it).
    std::vector<Clip*> masks;  // the clipping layers whose range the walk is in
    for (auto& [depth, child] : c->children) {
        // Children come in increasing depth, so a layer whose clipDepth is below the current depth
        // no longer applies and is dropped. Example: a layer at depth 1 with clipDepth 5 covers
        // children at depths 2 to 5; the child at depth 6 pops it.
        while (!masks.empty() && depth > masks.back()->clipDepth) {
            masks.pop_back();
        }
        if (child->clipDepth != 0 && !child->removed) {
            masks.push_back(child);
            continue;
        }
        bool shown = true;
        // Every layer on the stack must hold the point, or the child is hidden there.
        for (Clip* mask : masks) {
            if (!MaskHolds(mask, toLocal, x, y, level)) {
                shown = false;
                break;
            }
        }
        // Children are tested at level + 1, with toLocal as their parent's mapping.
        if (shown && ClipShapeHolds(child, toLocal, x, y, level + 1)) {
            return true;
        }
    }
    return false;
}

// setMask(clip) masks this clip with another's shapes (by name as well); setMask(null) takes the mask away. A
// clip masks one clip at a time: a new setMask with it takes it from the clip it masked.
Value McSetMask(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c) {
        return {};
    }
    Value t = Arg(a, 0);
    if (t.IsString()) {
        avm1::ClipObject* named = t.text.empty() ? nullptr : vm.ResolveClipPath(c, t.text);
        t = named ? Value::Obj(named) : Value{};
    }
    Clip* mask = t.IsObject() && t.object->IsClip() ? static_cast<Clip*>(t.object) : nullptr;
    // Releases the old mask only if its back link still points here, so a mask that another clip
    // has since taken keeps its new owner.
    if (c->mask && c->mask->maskOf == c) {
        c->mask->maskOf = nullptr;
    }
    c->mask = nullptr;
    // A clip cannot mask itself, so setMask(self) just removes the mask. A mask already on another
    // clip is taken from that clip first.
    if (mask && mask != c) {
        if (mask->maskOf && mask->maskOf->mask == mask) {
            mask->maskOf->mask = nullptr;
        }
        mask->maskOf = c;
        c->mask = mask;
    }
    // Always gives true, even when the mask was removed or the path named nothing.
    return Value::Bool(true);
}

}  // namespace

// hitTest(x, y[, shapeFlag]) and hitTest(target): points are in the root's space. Without the shape flag the
// point, carried onto the stage by the root's matrix, must fall in the clip's box on the stage (and two clips'
// boxes on the stage must meet); with it the point must fall on what the clip draws.
Value McHitTest(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c) {
        return Value::Bool(false);
    }
    Clip* root = c;
    while (root->parent) {
        root = root->parent;
    }
    // A clip's box on the stage: its local bounds carried through its root-space matrix and then
    // the root's own matrix.
    auto stageBox = [&](Clip* clip) {
        swf::Rect r = clip->LocalBounds();
        return BoxThrough(root->matrix.Multiply(GlobalMatrix(clip)), r.xMin, r.xMax, r.yMin, r.yMax);
    };
    if (a.size() >= 2) {
        // Arguments are in pixels and are converted to twips, 20 to a pixel.
        double x = vm.ToNumber(a[0]) * 20, y = vm.ToNumber(a[1]) * 20;
        if (a.size() >= 3 && vm.ToBool(a[2])) {
            swf::Matrix toParent;
            // The shape test carries root points into the parent with the inverse of the parent's
            // global matrix. A parent matrix that cannot be inverted means no hit.
            if (c->parent && !Invert(GlobalMatrix(c->parent), toParent)) {
                return Value::Bool(false);
            }
            return Value::Bool(ClipShapeHolds(c, toParent, x, y, 0));
        }
        auto mine = stageBox(c);
        double sx, sy;
        root->matrix.Apply(x, y, sx, sy);
        // Points on the box's edges count as inside.
        return Value::Bool(sx >= mine[0] && sx <= mine[1] && sy >= mine[2] && sy <= mine[3]);
    }
    Value t = Arg(a, 0);
    if (t.IsString()) {
        // A path read from the clip itself; the empty path names nothing.
        avm1::ClipObject* named = t.text.empty() ? nullptr : vm.ResolveClipPath(c, t.text);
        t = named ? Value::Obj(named) : Value{};
    }
    if (!t.IsObject() || !t.object->IsClip()) {
        return Value::Bool(false);
    }
    auto mine = stageBox(c);
    auto other = stageBox(static_cast<Clip*>(t.object));
    // The boxes hit when they overlap on both axes. Touching edges count, so two boxes that share
    // only an edge still hit.
    return Value::Bool(mine[0] <= other[1] && other[0] <= mine[1] && mine[2] <= other[3] && other[2] <= mine[3]);
}

// localToGlobal(point) changes the point's x and y in place and returns undefined. The result is
// in the root's space, since GlobalMatrix leaves out the root's matrix. Example: a clip at (100,
// 50) with no scale turns (10, 10) into (110, 60).
Value McLocalToGlobal(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    Value p = Arg(a, 0);
    if (!c || !p.IsObject()) {
        return {};
    }
    swf::Matrix m = GlobalMatrix(c);
    double x = vm.ToNumber(vm.GetMember(p.object, "x")) * 20, y = vm.ToNumber(vm.GetMember(p.object, "y")) * 20;
    double ox, oy;
    m.Apply(x, y, ox, oy);
    vm.SetMember(p.object, "x", Value::Number(ox / 20));
    vm.SetMember(p.object, "y", Value::Number(oy / 20));
    return {};
}

Value McGlobalToLocal(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    Value p = Arg(a, 0);
    if (!c || !p.IsObject()) {
        return {};
    }
    swf::Matrix m = GlobalMatrix(c);
    // The inverse is worked out inline. A determinant of exactly 0 leaves the point unchanged.
    double det = m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1;
    if (det == 0) {
        return {};
    }
    double x = vm.ToNumber(vm.GetMember(p.object, "x")) * 20 - m.translateX;
    double y = vm.ToNumber(vm.GetMember(p.object, "y")) * 20 - m.translateY;
    double lx = (m.scaleY * x - m.rotateSkew1 * y) / det, ly = (-m.rotateSkew0 * x + m.scaleX * y) / det;
    vm.SetMember(p.object, "x", Value::Number(lx / 20));
    vm.SetMember(p.object, "y", Value::Number(ly / 20));
    return {};
}

// createTextField(name, depth, x, y, width, height) needs all six arguments, and a NaN depth
// creates nothing.
Value McCreateTextField(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(self);
    if (!c || a.size() < 6) {
        return {};
    }
    double depth = vm.ToNumber(a[1]);
    if (std::isnan(depth)) {
        return {};
    }
    Clip* t = c->player->NewClip(c, swf::CharacterKind::kEditText, 0, avm1::ToInt32(depth));
    t->name = vm.ToString(a[0]);
    // Positions round to whole twips: 10.03 pixels becomes 201 twips.
    t->matrix.translateX = std::round(vm.ToNumber(a[2]) * 20);
    t->matrix.translateY = std::round(vm.ToNumber(a[3]) * 20);
    // The field's box is its own space from (0, 0); a size that is negative or no number is taken as none.
    auto twips = [&](const Value& v) {
        double px = vm.ToNumber(v);
        // Example: 100 pixels gives 2000 twips, and -5 or NaN gives 0. Sizes above a million
        // pixels are cut to 20,000,000 twips.
        return static_cast<int32_t>(px > 0 ? std::round(std::min(px, 1e6) * 20) : 0);
    };
    t->text.box = {0, twips(a[4]), 0, twips(a[5])};
    c->player->Initialize(t, nullptr);
    // The text member is defined as empty after Initialize has run.
    vm.Define(t, "text", Value::String(""));
    // Only version 8 and later movies get the new field back.
    return vm.Version() >= 8 ? Value::Obj(t) : Value{};
}

Value McGetUrl(Vm& vm, Object* self, std::vector<Value>& a) {
    if (vm.GetHost()) {
        vm.GetHost()->GetUrl(vm.ToString(Arg(a, 0)), vm.ToString(Arg(a, 1)), 0);
    }
    return {};
}

// ----- Color: a clip's colour transform, with multipliers in percent.

Clip* ColorTarget(Vm& vm, Object* self) {
    // A Color object keeps its target in data: either a clip, or a path string. The path is
    // resolved from the root at every call, so a clip created later under that path is found then.
    if (!self) {
        return nullptr;
    }
    Value t = self->data;
    if (t.IsObject() && t.object->IsClip()) {
        return static_cast<Clip*>(t.object);
    }
    if (t.IsString() && vm.rootClip) {
        avm1::ClipObject* c = vm.ResolveClipPath(vm.rootClip, t.text);
        return c ? static_cast<Clip*>(c) : nullptr;
    }
    return nullptr;
}

int16_t ClampChannel(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    // NaN gives 0; other values are clamped to the int16 range and truncated toward zero.
    return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, d)));
}

Value ColorConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self) {
        Value t = Arg(a, 0);
        // A clip is stored as given, null and undefined as nothing, and anything else as its
        // string form, used as a path.
        self->data = t.IsObject() && t.object->IsClip() ? t : t.IsNullish() ? Value{} : Value::String(vm.ToString(t));
    }
    return {};
}

Value ColorSetRgb(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = ColorTarget(vm, self);
    if (!c || a.empty()) {
        return {};
    }
    uint32_t rgb = avm1::ToUint32(vm.ToNumber(a[0]));
    swf::ColorTransform& ct = c->colorTransform;
    // Multipliers are set to 0 and the offsets become the colour, so the clip shows that flat
    // colour; alpha is untouched. Example: 0x336699 gives offsets 51, 102 and 153.
    ct.multR = ct.multG = ct.multB = 0;
    ct.addR = static_cast<int16_t>((rgb >> 16) & 0xFF);
    ct.addG = static_cast<int16_t>((rgb >> 8) & 0xFF);
    ct.addB = static_cast<int16_t>(rgb & 0xFF);
    c->transformedByScript = true;
    return {};
}

Value ColorGetRgb(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = ColorTarget(vm, self);
    if (!c) {
        return {};
    }
    const swf::ColorTransform& ct = c->colorTransform;
    // Only the offsets are read back, each cut to a byte, so an offset of -1 reads as 255.
    return Value::Number(((ct.addR & 0xFF) << 16) | ((ct.addG & 0xFF) << 8) | (ct.addB & 0xFF));
}

Value ColorSetTransform(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = ColorTarget(vm, self);
    if (!c || !Arg(a, 0).IsObject()) {
        return {};
    }
    Object* o = a[0].object;
    swf::ColorTransform& ct = c->colorTransform;
    struct {
        const char* name;
        int16_t* field;
        bool percent;
    } parts[] = {{"ra", &ct.multR, true}, {"rb", &ct.addR, false}, {"ga", &ct.multG, true}, {"gb", &ct.addG, false},
                 {"ba", &ct.multB, true}, {"bb", &ct.addB, false}, {"aa", &ct.multA, true}, {"ab", &ct.addA, false}};
    for (auto& p : parts) {
        // Only properties present on the object are written; the rest keep their values.
        if (vm.HasProperty(o, p.name)) {
            // Percentages become 256-based multipliers, so ra = 50 gives 128; offsets are stored
            // unscaled. Both are clamped by ClampChannel.
            double d = vm.ToNumber(vm.GetMember(o, p.name));
            *p.field = ClampChannel(p.percent ? d * 2.56 : d);
        }
    }
    c->transformedByScript = true;
    return {};
}

Value ColorGetTransform(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = ColorTarget(vm, self);
    if (!c) {
        return {};
    }
    const swf::ColorTransform& ct = c->colorTransform;
    Object* o = vm.NewObject();
    // Multipliers are turned back into percentages, so 128 reads as 50; offsets read as stored.
    vm.SetMember(o, "ra", Value::Number(ct.multR / 2.56));
    vm.SetMember(o, "rb", Value::Number(ct.addR));
    vm.SetMember(o, "ga", Value::Number(ct.multG / 2.56));
    vm.SetMember(o, "gb", Value::Number(ct.addG));
    vm.SetMember(o, "ba", Value::Number(ct.multB / 2.56));
    vm.SetMember(o, "bb", Value::Number(ct.addB));
    vm.SetMember(o, "aa", Value::Number(ct.multA / 2.56));
    vm.SetMember(o, "ab", Value::Number(ct.addA));
    return Value::Obj(o);
}

// Stage.displayState: "normal" or "fullScreen" (names read without regard to case); a change is broadcast to the
// stage's listeners as onFullScreen.
Value StageDisplayStateGet(Vm& vm, Object* self, std::vector<Value>& a) {
    return self && self->data.IsString() ? self->data : Value::String("normal");
}

Value StageDisplayStateSet(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    std::string s = vm.ToString(Arg(a, 0));
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matching ignores case, so "FULLSCREEN" stores "fullScreen". Any other name is ignored.
    std::string state = s == "fullscreen" ? "fullScreen" : s == "normal" ? "normal" : "";
    // Setting the state it already has does nothing and broadcasts nothing.
    if (state.empty() || (self->data.IsString() && self->data.text == state)) {
        return {};
    }
    // The state is stored before the broadcast, so listeners that read displayState see the new
    // value. onFullScreen receives true for full screen.
    self->data = Value::String(state);
    vm.CallMethod(self, "broadcastMessage", {Value::String("onFullScreen"), Value::Bool(state == "fullScreen")});
    return {};
}

Value Nothing(Vm& vm, Object* self, std::vector<Value>& a) {
    return {};
}

Value False(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::Bool(false);
}

// Key: the keys held down and the last key pressed or released, as the player's input gave them.
Value KeyIsDown(Vm& vm, Object*, std::vector<Value>& a) {
    auto* player = static_cast<Player*>(vm.GetHost());
    double code = vm.ToNumber(Arg(a, 0));
    // A non-finite key code is never down.
    return Value::Bool(player && std::isfinite(code) && player->IsKeyDown(avm1::ToInt32(code)));
}

Value KeyGetCode(Vm& vm, Object*, std::vector<Value>&) {
    auto* player = static_cast<Player*>(vm.GetHost());
    return Value::Number(player ? player->LastKeyCode() : 0);
}

Value KeyGetAscii(Vm& vm, Object*, std::vector<Value>&) {
    auto* player = static_cast<Player*>(vm.GetHost());
    return Value::Number(player ? player->LastKeyChar() : 0);
}

Value Zero(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::Number(0);
}

// Constructor body for classes made by klass: the object being constructed is returned unchanged.
Value NewInstanceOfProto(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::Obj(self);
}

// ----- flash.geom.Transform: a clip's matrix and colour transform as geom objects, and the ones it has on the
// stage (concatenated with its parents', the root's included).

Value GeomClass(Vm& vm, const char* name) {
    // Looks up flash.geom.<name> at each call; gives undefined when any step is missing.
    Value flash = vm.GetMember(vm.global, "flash");
    Value geom = flash.IsObject() ? vm.GetMember(flash.object, "geom") : Value{};
    return geom.IsObject() ? vm.GetMember(geom.object, name) : Value{};
}

Clip* TransformClip(Vm& vm, Object* self) {
    // A Transform keeps its clip in a "Transform" store. A clip that is no longer live gives null,
    // so every accessor then returns undefined.
    Object* store = avm1::StoreOf(self, "Transform");
    Value clip = store ? vm.GetMember(store, "clip") : Value{};
    return clip.IsObject() ? AsClip(vm.LiveClip(clip.object)) : nullptr;
}

swf::Matrix StageMatrix(Clip* c) {
    Clip* root = c;
    while (root->parent) {
        root = root->parent;
    }
    // For the root this is its own matrix. For any other clip it is the root's matrix combined
    // with the clip's root-space matrix.
    return c->parent ? root->matrix.Multiply(GlobalMatrix(c)) : c->matrix;
}

Value NewGeomMatrix(Vm& vm, const swf::Matrix& m) {
    // The arguments are a, b, c, d, tx and ty, with the translation converted from twips to
    // pixels.
    return vm.Construct(GeomClass(vm, "Matrix"),
                        {Value::Number(m.scaleX), Value::Number(m.rotateSkew0), Value::Number(m.rotateSkew1),
                         Value::Number(m.scaleY), Value::Number(m.translateX / 20), Value::Number(m.translateY / 20)});
}

// Multipliers as fractions, offsets as added values.
struct Tint {
    double mult[4] = {1, 1, 1, 1};
    double add[4] = {0, 0, 0, 0};
};

Tint TintOf(const swf::ColorTransform& cx) {
    Tint t;
    const int16_t mult[4] = {cx.multR, cx.multG, cx.multB, cx.multA};
    const int16_t add[4] = {cx.addR, cx.addG, cx.addB, cx.addA};
    for (int i = 0; i < 4; ++i) {
        // A multiplier of 256 means 1, so 128 gives 0.5. Offsets are kept as they are.
        t.mult[i] = mult[i] / 256.0;
        t.add[i] = add[i];
    }
    return t;
}

Value NewGeomColorTransform(Vm& vm, const Tint& t) {
    std::vector<Value> args;
    for (double m : t.mult) {
        args.push_back(Value::Number(m));
    }
    for (double a : t.add) {
        args.push_back(Value::Number(a));
    }
    return vm.Construct(GeomClass(vm, "ColorTransform"), std::move(args));
}

// Without a clip argument no store is made, and every property then reads undefined.
Value TransformConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    Value clip = Arg(a, 0);
    if (!self || !clip.IsObject() || !clip.object->IsClip()) {
        return {};
    }
    Object* store = avm1::NewStore(vm, self, "Transform");
    vm.SetMember(store, "clip", clip);
    return {};
}

Value TransformMatrixGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = TransformClip(vm, self);
    return c ? NewGeomMatrix(vm, c->matrix) : Value{};
}

Value TransformConcatenatedMatrixGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = TransformClip(vm, self);
    return c ? NewGeomMatrix(vm, StageMatrix(c)) : Value{};
}

// A matrix set through the transform moves the clip as a script's _x/_xscale/_rotation would: the timeline
// leaves it alone afterwards.
void SetClipMatrix(Clip* c, const swf::Matrix& m) {
    c->matrix = m;
    // The scales are the lengths of the matrix's columns times 100, and the rotation is the angle
    // of the first column in degrees. Example: a = 0, b = 2 gives xscale 200 and rotation 90.
    c->xscale = std::sqrt(m.scaleX * m.scaleX + m.rotateSkew0 * m.rotateSkew0) * 100.0;
    c->yscale = std::sqrt(m.scaleY * m.scaleY + m.rotateSkew1 * m.rotateSkew1) * 100.0;
    c->rotation = std::atan2(m.rotateSkew0, m.scaleX) * 180.0 / 3.14159265358979323846;
    c->transformedByScript = true;
}

Value TransformMatrixSet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = TransformClip(vm, self);
    Value v = Arg(a, 0);
    if (!c || !v.IsObject()) {
        return {};
    }
    auto field = [&](const char* name) { return vm.ToNumber(vm.GetMember(v.object, name)); };
    swf::Matrix m;
    m.scaleX = field("a");
    m.rotateSkew0 = field("b");
    m.rotateSkew1 = field("c");
    m.scaleY = field("d");
    // tx and ty arrive in pixels and are stored in twips.
    m.translateX = field("tx") * 20;
    m.translateY = field("ty") * 20;
    // If any field is not finite, the whole assignment does nothing.
    for (double d : {m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX, m.translateY}) {
        if (!std::isfinite(d)) {
            return {};
        }
    }
    SetClipMatrix(c, m);
    return {};
}

Value TransformColorGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = TransformClip(vm, self);
    return c ? NewGeomColorTransform(vm, TintOf(c->colorTransform)) : Value{};
}

Value TransformConcatenatedColorGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = TransformClip(vm, self);
    if (!c) {
        return {};
    }
    // Composed outward: each parent applies its own multiplier to the inner offset and adds its
    // own offset. Example: a child with 0.5 and 10 under a parent with 0.5 and 20 gives multiplier
    // 0.25 and offset 0.5*10 + 20 = 25.
    Tint t = TintOf(c->colorTransform);
    for (Clip* p = c->parent; p; p = p->parent) {
        Tint outer = TintOf(p->colorTransform);
        for (int i = 0; i < 4; ++i) {
            t.add[i] = outer.mult[i] * t.add[i] + outer.add[i];
            t.mult[i] *= outer.mult[i];
        }
    }
    return NewGeomColorTransform(vm, t);
}

Value TransformColorSet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = TransformClip(vm, self);
    Value v = Arg(a, 0);
    if (!c || !v.IsObject()) {
        return {};
    }
    // Each field is scaled and clamped to int16, and a non-finite result becomes 0. All eight
    // fields are always written, whether or not the object has them.
    auto field = [&](const char* name, double scale) {
        double d = vm.ToNumber(vm.GetMember(v.object, name)) * scale;
        return static_cast<int16_t>(std::isfinite(d) ? std::clamp(d, -32768.0, 32767.0) : 0);
    };
    swf::ColorTransform& cx = c->colorTransform;
    // Multipliers are scaled by 256, so 0.5 becomes 128.
    cx.multR = field("redMultiplier", 256);
    cx.multG = field("greenMultiplier", 256);
    cx.multB = field("blueMultiplier", 256);
    cx.multA = field("alphaMultiplier", 256);
    cx.addR = field("redOffset", 1);
    cx.addG = field("greenOffset", 1);
    cx.addB = field("blueOffset", 1);
    cx.addA = field("alphaOffset", 1);
    return {};
}

// The clip's box on the stage in whole pixels; an empty clip gives an empty rectangle at the origin.
Value TransformPixelBoundsGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = TransformClip(vm, self);
    if (!c) {
        return {};
    }
    swf::Rect r = c->LocalBounds();
    double x = 0, y = 0, w = 0, h = 0;
    if (!(r.xMin == 0 && r.xMax == 0 && r.yMin == 0 && r.yMax == 0)) {
        auto box = BoxThrough(StageMatrix(c), r.xMin, r.xMax, r.yMin, r.yMax);
        // Edges are rounded outward to whole pixels. Example: a box from 10 to 55 twips gives x 0
        // and width 3.
        x = std::floor(box[0] / 20);
        y = std::floor(box[2] / 20);
        w = std::ceil(box[1] / 20) - x;
        h = std::ceil(box[3] / 20) - y;
    }
    return vm.Construct(GeomClass(vm, "Rectangle"),
                        {Value::Number(x), Value::Number(y), Value::Number(w), Value::Number(h)});
}

Value McTransformGet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(vm.LiveClip(self));
    // Each read makes a new Transform. It refers to the clip rather than copying it, so it follows
    // later changes.
    return c ? vm.Construct(GeomClass(vm, "Transform"), {Value::Obj(c)}) : Value{};
}

// Giving a clip a transform copies that transform's matrix and colour transform.
Value McTransformSet(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* c = AsClip(vm.LiveClip(self));
    Value v = Arg(a, 0);
    // The matrix and colour transform are copied from the transform's clip as they are at this
    // moment.
    Clip* from = v.IsObject() ? TransformClip(vm, v.object) : nullptr;
    if (c && from) {
        SetClipMatrix(c, from->matrix);
        c->colorTransform = from->colorTransform;
    }
    return {};
}

// ----- flash.geom.Rectangle: x, y, width and height as plain properties.

Value RectangleConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    const char* names[4] = {"x", "y", "width", "height"};
    for (size_t i = 0; i < 4; ++i) {
        // Missing arguments become 0. Given arguments are stored as they are, without conversion.
        vm.SetMember(self, names[i], i < a.size() ? a[i] : Value::Number(0));
    }
    return {};
}

Value RectangleToString(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    auto part = [&](const char* label, const char* name) {
        return std::string(label) + "=" + vm.ToString(vm.GetMember(self, name));
    };
    // Gives, for example, "(x=1, y=2, w=3, h=4)".
    return Value::String("(" + part("x", "x") + ", " + part("y", "y") + ", " + part("w", "width") + ", " +
                         part("h", "height") + ")");
}

}  // namespace

void Player::InstallDisplayBuiltins() {
    (void)g_unused;
    Vm& vm = *vm_;
    // Methods are hidden from enumeration and cannot be deleted.
    auto method = [&vm](Object* into, const char* name, avm1::NativeFn fn) {
        vm.NewNative(name, fn, into, avm1::kDontEnum | avm1::kDontDelete);
    };
    // Classes made here construct by returning the object they are given. The constructor is
    // stored as a hidden global.
    auto klass = [&vm](const char* name, Object* proto) {
        Object* ctor = vm.NewFunction(NewInstanceOfProto, proto);
        vm.Define(vm.global, name, Value::Obj(ctor), avm1::kDontEnum);
        return ctor;
    };

    vm.movieClipProto = vm.NewObject();
    klass("MovieClip", vm.movieClipProto);
    Object* mc = vm.movieClipProto;
    method(mc, "play", McPlay);
    method(mc, "stop", McStop);
    method(mc, "gotoAndPlay", McGotoAndPlay);
    method(mc, "gotoAndStop", McGotoAndStop);
    method(mc, "nextFrame", McNextFrame);
    method(mc, "prevFrame", McPrevFrame);
    method(mc, "getDepth", McGetDepth);
    method(mc, "createEmptyMovieClip", McCreateEmpty);
    method(mc, "attachMovie", McAttachMovie);
    method(mc, "duplicateMovieClip", McDuplicate);
    method(mc, "removeMovieClip", McRemove);
    method(mc, "swapDepths", McSwapDepths);
    method(mc, "getNextHighestDepth", McNextHighestDepth);
    method(mc, "getInstanceAtDepth", McInstanceAtDepth);
    method(mc, "getBytesLoaded", McBytesTotal);
    method(mc, "getBytesTotal", McBytesTotal);
    method(mc, "getBounds", McGetBounds);
    vm.NewNative("getSWFVersion", McGetSwfVersion, mc, avm1::kDontEnum | avm1::kDontDelete);
    avm1::DefineNativeProperty(vm, mc, "blendMode", McBlendModeGet, McBlendModeSet,
                               avm1::kDontEnum | avm1::kDontDelete | avm1::kVersion8);
    avm1::DefineNativeProperty(vm, mc, "cacheAsBitmap", McCacheAsBitmapGet, McCacheAsBitmapSet,
                               avm1::kDontEnum | avm1::kDontDelete | avm1::kVersion8);
    avm1::DefineNativeProperty(vm, mc, "filters", McFiltersGet, Nothing,
                               avm1::kDontEnum | avm1::kDontDelete | avm1::kVersion8);
    // getRect uses the same native as getBounds.
    method(mc, "getRect", McGetBounds);
    method(mc, "hitTest", McHitTest);
    avm1::DefineNativeProperty(vm, mc, "transform", McTransformGet, McTransformSet,
                               avm1::kDontEnum | avm1::kDontDelete | avm1::kVersion8);
    // flash.geom.Transform is installed only if flash.geom.Matrix already exists. Rectangle is
    // added only if none exists yet, so an existing one is kept.
    if (Value geom = GeomClass(vm, "Matrix"); geom.IsObject()) {
        Value flash = vm.GetMember(vm.global, "flash");
        Object* geomPackage = vm.GetMember(flash.object, "geom").object;
        Object* transformProto = vm.NewObject();
        Object* transform = vm.NewFunction(TransformConstruct, transformProto);
        transform->nativeConstruct = TransformConstruct;
        vm.Define(geomPackage, "Transform", Value::Obj(transform), avm1::kDontEnum);
        avm1::DefineNativeProperty(vm, transformProto, "matrix", TransformMatrixGet, TransformMatrixSet, 0);
        avm1::DefineNativeProperty(vm, transformProto, "concatenatedMatrix", TransformConcatenatedMatrixGet, Nothing,
                                   0);
        avm1::DefineNativeProperty(vm, transformProto, "colorTransform", TransformColorGet, TransformColorSet, 0);
        avm1::DefineNativeProperty(vm, transformProto, "concatenatedColorTransform", TransformConcatenatedColorGet,
                                   Nothing, 0);
        avm1::DefineNativeProperty(vm, transformProto, "pixelBounds", TransformPixelBoundsGet, Nothing, 0);
        if (!GeomClass(vm, "Rectangle").IsObject()) {
            Object* rectangleProto = vm.NewObject();
            Object* rectangle = vm.NewFunction(RectangleConstruct, rectangleProto);
            vm.Define(geomPackage, "Rectangle", Value::Obj(rectangle), avm1::kDontEnum);
            method(rectangleProto, "toString", RectangleToString);
        }
    }
    method(mc, "localToGlobal", McLocalToGlobal);
    method(mc, "globalToLocal", McGlobalToLocal);
    method(mc, "createTextField", McCreateTextField);
    method(mc, "getURL", McGetUrl);
    InstallDrawing(mc);
    method(mc, "setMask", McSetMask);
    // These are accepted and do nothing.
    for (const char* n :
         {"startDrag", "stopDrag", "lineGradientStyle", "loadMovie", "unloadMovie", "loadVariables", "attachAudio"}) {
        method(mc, n, Nothing);
    }

    vm.buttonProto = vm.NewObject();
    klass("Button", vm.buttonProto);
    method(vm.buttonProto, "getDepth", McGetDepth);

    vm.textFieldProto = vm.NewObject();
    klass("TextField", vm.textFieldProto);
    method(vm.textFieldProto, "getDepth", McGetDepth);
    method(vm.textFieldProto, "removeTextField", McRemove);
    method(vm.textFieldProto, "setTextFormat", Nothing);
    InstallTextField(vm.textFieldProto);

    Object* colorProto = vm.NewObject();
    Object* color = vm.NewFunction(ColorConstruct, colorProto);
    vm.Define(vm.global, "Color", Value::Obj(color), avm1::kDontEnum);
    method(colorProto, "setRGB", ColorSetRgb);
    method(colorProto, "getRGB", ColorGetRgb);
    method(colorProto, "setTransform", ColorSetTransform);
    method(colorProto, "getTransform", ColorGetTransform);
    // Both clips and buttons default to enabled with a hand cursor, as plain members on their
    // prototypes.
    for (Object* proto : {vm.movieClipProto, vm.buttonProto}) {
        vm.Define(proto, "useHandCursor", Value::Bool(true), avm1::kDontEnum);
        vm.Define(proto, "enabled", Value::Bool(true), avm1::kDontEnum);
    }

    // AsBroadcaster.initialize is looked up here, so AsBroadcaster must already be installed. Each
    // listener object is passed through it.
    Value bcInit = vm.GetMember(vm.GetMember(vm.global, "AsBroadcaster").object, "initialize");
    auto listenerObject = [&](const char* name) {
        Object* o = vm.NewObject();
        vm.Define(vm.global, name, Value::Obj(o), avm1::kDontEnum);
        vm.Call(bcInit, nullptr, {Value::Obj(o)});
        return o;
    };
    Object* stage = listenerObject("Stage");
    // Stage size in pixels, taken from the movie's stage rectangle in twips.
    vm.Define(stage, "width", Value::Number((movie_->stage.xMax - movie_->stage.xMin) / 20.0));
    vm.Define(stage, "height", Value::Number((movie_->stage.yMax - movie_->stage.yMin) / 20.0));
    vm.Define(stage, "scaleMode", Value::String("showAll"));
    vm.Define(stage, "align", Value::String(""));
    vm.Define(stage, "showMenu", Value::Bool(true));
    // The display state lives in the stage's data slot, which the displayState accessors read and
    // write.
    stage->data = Value::String("normal");
    avm1::DefineNativeProperty(vm, stage, "displayState", StageDisplayStateGet, StageDisplayStateSet, avm1::kDontEnum);
    Object* key = listenerObject("Key");
    method(key, "isDown", KeyIsDown);
    method(key, "isToggled", False);
    method(key, "getCode", KeyGetCode);
    method(key, "getAscii", KeyGetAscii);
    static const std::pair<const char*, int> kKeyCodes[] = {
        {"BACKSPACE", 8}, {"TAB", 9},    {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"CAPSLOCK", 20},
        {"ESCAPE", 27},   {"SPACE", 32}, {"PGUP", 33},  {"PGDN", 34},  {"END", 35},     {"HOME", 36},
        {"LEFT", 37},     {"UP", 38},    {"RIGHT", 39}, {"DOWN", 40},  {"INSERT", 45},  {"DELETEKEY", 46},
    };
    for (const auto& [name, code] : kKeyCodes) {
        // Key constants are read-only.
        vm.Define(key, name, Value::Number(code), avm1::kDontEnum | avm1::kDontDelete | avm1::kReadOnly);
    }
    Object* mouse = listenerObject("Mouse");
    method(mouse, "show", Zero);
    method(mouse, "hide", Zero);
    method(vm.global, "updateAfterEvent", Nothing);
    InstallMediaClasses();
    // Installed last, after movieClipProto exists, since attachBitmap goes onto it.
    InstallBitmapData();
}

// ---------------------------------------------------------------------------------------------------------------
// Hit testing for the mouse

namespace {

// Whether a point in a character's space falls on it as a button's hit area shows it: shapes by their outlines,
// text by its glyphs, clips by what their first frame places.
bool CharacterHolds(const swf::Movie& movie, uint16_t id, double x, double y, int level) {
    // Nested sprites stop after 32 levels.
    if (level > 32) {
        return false;
    }
    // Lookup order: shape, then morph (at its start shape), then static text, then the edit text's
    // box, then sprite.
    if (auto shape = movie.shapes.find(id); shape != movie.shapes.end()) {
        return ShapeHolds(shape->second, x, y);
    }
    if (auto morph = movie.morphs.find(id); morph != movie.morphs.end()) {
        return ShapeHolds(swf::MorphAt(morph->second, 0), x, y);
    }
    if (auto text = movie.texts.find(id); text != movie.texts.end()) {
        return StaticTextHolds(movie, text->second, x, y);
    }
    if (auto field = movie.editTexts.find(id); field != movie.editTexts.end()) {
        const swf::Rect& r = field->second.bounds;
        return x >= r.xMin && x <= r.xMax && y >= r.yMin && y <= r.yMax;
    }
    auto sprite = movie.sprites.find(id);
    if (sprite == movie.sprites.end() || sprite->second.frames.empty()) {
        return false;
    }
    // Only the first frame's placements count. Removals, clipping layers and ops without a
    // character are skipped, and a missing matrix counts as the identity.
    for (const swf::DisplayOp& op : sprite->second.frames[0].ops) {
        if (op.remove || !op.characterId || op.clipDepth) {
            continue;
        }
        swf::Matrix inverse;
        if (!Invert(op.matrix.value_or(swf::Matrix{}), inverse)) {
            continue;
        }
        double lx, ly;
        inverse.Apply(x, y, lx, ly);
        if (CharacterHolds(movie, *op.characterId, lx, ly, level + 1)) {
            return true;
        }
    }
    return false;
}

// Gives the matrix that carries root points into the clip's parent: the identity for the root, or
// false when the parent's matrix cannot be inverted.
bool RootToParent(Clip* clip, swf::Matrix& out) {
    out = swf::Matrix{};
    return !clip->parent || Invert(GlobalMatrix(clip->parent), out);
}

// Looks for the topmost clip under a root point among c's descendants. Children are walked from
// the highest depth down, so the first hit is the one on top.
Clip* TargetWithin(Clip* c, double x, double y, const std::function<bool(Clip*)>& takesMouse, int level) {
    if (level > 256) {
        return nullptr;
    }
    swf::Matrix toLocal;
    // toLocal carries root points into c's space, which is the parent space of c's children and of
    // its clipping layers.
    if (!Invert(GlobalMatrix(c), toLocal)) {
        return nullptr;
    }
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
        Clip* child = it->second;
        if (child->removed || !child->visible || child->clipDepth != 0 || child->MasksAnother()) {
            continue;
        }
        // Only sprites and buttons can take the mouse; shapes and text are skipped here.
        if (child->kind != swf::CharacterKind::kSprite && child->kind != swf::CharacterKind::kButton) {
            continue;
        }
        // A clipping layer below the child whose range reaches it must hold the point.
        bool clipped = false;
        // The children below this one are scanned in depth order. Any layer whose clipDepth
        // reaches this child's depth must hold the point.
        for (auto& [depth, layer] : c->children) {
            if (depth >= child->depth) {
                break;
            }
            if (layer->clipDepth != 0 && layer->clipDepth >= child->depth && !layer->removed &&
                !MaskHolds(layer, toLocal, x, y, level)) {
                clipped = true;
                break;
            }
        }
        if (clipped) {
            continue;
        }
        if (Clip* mask = child->LiveMask(); mask && !ScriptMaskHolds(mask, x, y, level)) {
            continue;
        }
        // A child that takes the mouse is the target as a whole, descendants included, and is not
        // searched further. A sprite that does not take the mouse is searched for a target inside
        // it. A button that does not take the mouse is skipped.
        if (takesMouse(child)) {
            bool hit =
                child->kind == swf::CharacterKind::kButton ? ButtonHitsPoint(child, x, y) : ClipHitsPoint(child, x, y);
            if (hit) {
                return child;
            }
            continue;
        }
        if (child->kind == swf::CharacterKind::kSprite) {
            if (Clip* found = TargetWithin(child, x, y, takesMouse, level + 1)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Tests a root-space point against what the clip draws, with its masks applied.
bool ClipHitsPoint(Clip* clip, double x, double y) {
    swf::Matrix toParent;
    return RootToParent(clip, toParent) && ClipShapeHolds(clip, toParent, x, y, 0);
}

bool ButtonHitsPoint(Clip* button, double x, double y) {
    const swf::Movie& movie = button->player->GetMovie();
    auto it = movie.buttons.find(button->characterId);
    swf::Matrix toLocal;
    // An unknown character, a removed button, or a global matrix that cannot be inverted gives no
    // hit.
    if (it == movie.buttons.end() || button->removed || !Invert(GlobalMatrix(button), toLocal)) {
        return false;
    }
    double bx, by;
    toLocal.Apply(x, y, bx, by);
    for (const swf::ButtonRecord& r : it->second.records) {
        swf::Matrix inverse;
        // Only records with bit 8 set in states are tested. A record that shows the button itself
        // is skipped, so the lookup cannot loop.
        if (!(r.states & 8) || r.characterId == button->characterId || !Invert(r.matrix, inverse)) {
            continue;
        }
        double lx, ly;
        inverse.Apply(bx, by, lx, ly);
        if (CharacterHolds(movie, r.characterId, lx, ly, 0)) {
            return true;
        }
    }
    return false;
}

// Finds the clip that takes the mouse at a root-space point. An invisible root gives none, and a
// root that takes the mouse is tested as a whole.
Clip* MouseTargetAt(Clip* root, double x, double y, const std::function<bool(Clip*)>& takesMouse) {
    if (!root->visible) {
        return nullptr;
    }
    if (takesMouse(root)) {
        return ClipHitsPoint(root, x, y) ? root : nullptr;
    }
    return TargetWithin(root, x, y, takesMouse, 0);
}

// Carries a stage point into the clip's space through the inverse of the root's matrix combined
// with the clip's root-space matrix. The result is (0, 0) when that matrix cannot be inverted.
void StageToLocal(Clip* clip, double x, double y, double& lx, double& ly) {
    Clip* root = clip;
    while (root->parent) {
        root = root->parent;
    }
    swf::Matrix m = root->matrix.Multiply(GlobalMatrix(clip)), inverse;
    if (!Invert(m, inverse)) {
        lx = ly = 0;
        return;
    }
    inverse.Apply(x, y, lx, ly);
}

}  // namespace engine
