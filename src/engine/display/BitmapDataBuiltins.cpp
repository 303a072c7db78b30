// flash.display.BitmapData as scripts see it: a pixel buffer (ARGB, 32 bits a pixel) with its size limits,
// pixel access, fillRect, clone, compare and dispose, and the channel constants.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/Player.h"

namespace engine {

using avm1::Arg;
using avm1::Kind;
using avm1::Object;
using avm1::Value;
using avm1::Vm;

namespace {

// The pixels of one BitmapData: the object's hidden record.
constexpr size_t kMaxBitmapBytes = 512u * 1024 * 1024;

// The hidden record behind a BitmapData object, kept in the object's data slot. Its byte size is
// fixed when it is made and is counted in the player's bitmapBytes for as long as the record
// exists. Disposing a bitmap empties its pixels but leaves that count unchanged.
class BitmapStore : public Object {
public:
    // Adds this record's size to the player's running total. With a null player, as for the
    // temporary difference image in compare, nothing is counted and the destructor subtracts
    // nothing.
    BitmapStore(Player* p, size_t bytes) : Object(Kind::kOther), player_(p), bytes_(bytes) {
        if (player_) {
            player_->bitmapBytes += bytes_;
        }
    }
    ~BitmapStore() override {
        if (player_) {
            player_->bitmapBytes -= bytes_;
        }
    }
    // Both sizes are zero once disposed. Otherwise pixels holds width*height entries in rows from
    // the top, so pixel (x, y) is at index y*width + x.
    int width = 0, height = 0;
    // When false, every stored pixel has alpha 0xFF, because all writes go through Normalise.
    bool transparent = true;
    // Set only by dispose. LiveStoreOf treats a disposed record as absent, so the other methods
    // ignore it.
    bool disposed = false;
    std::vector<uint32_t> pixels;                   // ARGB, not premultiplied; a fully transparent pixel is stored as 0
    std::shared_ptr<const swf::Bitmap> fillPixels;  // the last copy handed to a bitmap fill

private:
    Player* player_;
    size_t bytes_;
};

// Gives the record behind a BitmapData object, or null when the data slot holds no object or one
// of another kind. The kind is checked before the dynamic_cast. Disposed bitmaps are still
// returned.
BitmapStore* StoreOf(Object* self) {
    if (!self || !self->data.IsObject() || self->data.object->kind != Kind::kOther) {
        return nullptr;
    }
    return dynamic_cast<BitmapStore*>(self->data.object);
}

// Same as StoreOf but also null for a disposed bitmap. Nearly every method goes through this, so a
// disposed bitmap reads as no bitmap.
BitmapStore* LiveStoreOf(Object* self) {
    BitmapStore* b = StoreOf(self);
    return b && !b->disposed ? b : nullptr;
}

// Keeps stored pixels in one form. An opaque bitmap forces alpha to 0xFF, so 0x00123456 becomes
// 0xFF123456. A transparent bitmap turns any pixel with alpha 0 into 0, so 0x00123456 becomes 0
// and invisible pixels compare equal.
uint32_t Normalise(const BitmapStore& b, uint32_t argb) {
    if (!b.transparent) {
        return argb | 0xFF000000u;
    }
    return (argb >> 24) == 0 ? 0 : argb;
}

// Largest sizes the player accepts: 2880 a side before version 10, then 8191 a side and fewer than 2^24 pixels.
bool SizeAllowed(int version, double w, double h) {
    // Written as negations so that NaN sizes fail as well. Any size below 1 is refused.
    if (!(w >= 1) || !(h >= 1)) {
        return false;
    }
    if (version < 10) {
        return w <= 2880 && h <= 2880;
    }
    // Example: 4096 by 4096 is exactly 2^24 pixels and is refused, while 8191 by 2048 (16,775,168
    // pixels) passes.
    return w <= 8191 && h <= 8191 && w * h < 16777216.0;
}

Value Construct(Vm& vm, Object* self, std::vector<Value>& a) {
    // With fewer than two arguments, constructRefused makes the `new` expression give undefined,
    // the same as for a refused size below.
    if (!self || a.size() < 2) {
        vm.constructRefused = true;
        return {};
    }
    // Sizes are made whole first, so 10.9 is tested and stored as 10.
    double w = avm1::ToInteger(vm.ToNumber(a[0])), h = avm1::ToInteger(vm.ToNumber(a[1]));
    Player* player = static_cast<Player*>(vm.GetHost());
    if (!SizeAllowed(vm.Version(), w, h) || !player) {
        vm.constructRefused = true;  // `new` gives undefined
        return {};
    }
    // Four bytes a pixel: 1000 by 1000 needs 4,000,000 bytes. This is checked against the 512 MiB
    // budget before anything is allocated.
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Pixels of bitmaps not yet collected are bounded: a script that makes more ends.
    if (player->bitmapBytes + bytes > kMaxBitmapBytes) {
        throw avm1::ScriptAbort("bitmaps use too much memory");
    }
    // The record joins the player's total as soon as it is made, before its pixel vector is
    // filled.
    BitmapStore* b = vm.GetHeap().New<BitmapStore>(player, bytes);
    b->width = static_cast<int>(w);
    b->height = static_cast<int>(h);
    // Transparency defaults to true and the fill to opaque white. The fill is normalised for the
    // chosen transparency, so new BitmapData(2, 2, true, 0x00FF0000) starts with every pixel 0.
    b->transparent = a.size() < 3 || vm.ToBool(a[2]);
    uint32_t fill = a.size() < 4 ? 0xFFFFFFFFu : avm1::ToUint32(vm.ToNumber(a[3]));
    // Work is charged at one unit per 4096 pixels, so a 1000 by 1000 bitmap charges 244.
    vm.Charge(static_cast<uint64_t>(b->width) * static_cast<uint64_t>(b->height) / 4096);
    b->pixels.assign(static_cast<size_t>(b->width) * static_cast<size_t>(b->height), Normalise(*b, fill));
    self->data = Value::Obj(b);
    return {};
}

// Works on a disposed bitmap as well, since it uses StoreOf; calling it again only clears what is
// already empty. shrink_to_fit returns the pixel memory now, but the byte count stays in the
// player's total until the record itself is destroyed.
Value Dispose(Vm& vm, Object* self, std::vector<Value>& a) {
    if (BitmapStore* b = StoreOf(self)) {
        b->disposed = true;
        b->width = b->height = 0;
        b->pixels.clear();
        b->pixels.shrink_to_fit();
    }
    return {};
}

// One getter serves width, height, transparent and rectangle, told apart by the name the script
// read. A disposed bitmap, or an object with no bitmap, reads -1 for each of them.
Value Getter(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string name = avm1::NativeCalleeName(vm);
    BitmapStore* b = LiveStoreOf(self);
    if (name == "width" || name == "height") {
        return Value::Number(b ? (name == "width" ? b->width : b->height) : -1);
    }
    if (name == "transparent") {
        return b ? Value::Bool(b->transparent) : Value::Number(-1);
    }
    if (name == "rectangle") {
        if (!b) {
            return Value::Number(-1);
        }
        // flash.geom.Rectangle is looked up at each read. If it is absent, a plain object with x,
        // y, width and height is returned instead.
        Value flash = vm.GetMember(vm.global, "flash");
        Value geom = flash.IsObject() ? vm.GetMember(flash.object, "geom") : Value{};
        Value rect = geom.IsObject() ? vm.GetMember(geom.object, "Rectangle") : Value{};
        if (rect.IsObject()) {
            return vm.Construct(
                rect, {Value::Number(0), Value::Number(0), Value::Number(b->width), Value::Number(b->height)});
        }
        Object* o = vm.NewObject();
        vm.SetMember(o, "x", Value::Number(0));
        vm.SetMember(o, "y", Value::Number(0));
        vm.SetMember(o, "width", Value::Number(b->width));
        vm.SetMember(o, "height", Value::Number(b->height));
        return Value::Obj(o);
    }
    return {};
}

// Setter for the four read-only properties; assignments are ignored.
Value ReadOnly(Vm& vm, Object* self, std::vector<Value>& a) {
    return {};
}

// Converts the first two arguments into an index into pixels. NaN, negative coordinates, and
// coordinates at or past the width or height are rejected. Fractions are truncated, so (2.7, 1.2)
// in a 10-wide bitmap gives index 12.
bool PixelAt(Vm& vm, BitmapStore* b, const std::vector<Value>& a, size_t& index) {
    double x = vm.ToNumber(Arg(a, 0)), y = vm.ToNumber(Arg(a, 1));
    if (!(x >= 0) || !(y >= 0) || x >= b->width || y >= b->height) {
        return false;
    }
    index = static_cast<size_t>(y) * static_cast<size_t>(b->width) + static_cast<size_t>(x);
    return true;
}

Value GetPixel32(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    size_t i;
    if (!b || !PixelAt(vm, b, a, i)) {
        return Value::Number(0);
    }
    // Read as a signed 32-bit number, so opaque white gives -1 rather than 4294967295.
    return Value::Number(static_cast<int32_t>(b->pixels[i]));
}

Value GetPixel(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    size_t i;
    if (!b || !PixelAt(vm, b, a, i)) {
        return Value::Number(0);
    }
    // Alpha is dropped. Pixels are not premultiplied, so the colour reads back as set, except that
    // a fully transparent pixel reads 0 because it is stored as 0.
    return Value::Number(b->pixels[i] & 0xFFFFFF);
}

Value SetPixel32(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    size_t i;
    // A colour argument is required. Coordinates outside the bitmap are ignored without an error.
    if (b && a.size() >= 3 && PixelAt(vm, b, a, i)) {
        b->pixels[i] = Normalise(*b, avm1::ToUint32(vm.ToNumber(a[2])));
    }
    return {};
}

// setPixel keeps the pixel's alpha.
Value SetPixel(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    size_t i;
    if (b && a.size() >= 3 && PixelAt(vm, b, a, i)) {
        uint32_t rgb = avm1::ToUint32(vm.ToNumber(a[2])) & 0xFFFFFF;
        // In an opaque bitmap alpha is always 0xFF. In a transparent bitmap the old alpha is kept,
        // so a pixel that was fully transparent stays 0 after Normalise, whatever colour is given.
        uint32_t alpha = b->transparent ? (b->pixels[i] & 0xFF000000u) : 0xFF000000u;
        b->pixels[i] = Normalise(*b, alpha | rgb);
    }
    return {};
}

Value FillRect(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    Value r = Arg(a, 0);
    if (!b || !r.IsObject() || a.size() < 2) {
        return {};
    }
    // Reads one field of the rectangle; NaN counts as 0.
    auto edge = [&](const char* name) {
        double d = vm.ToNumber(vm.GetMember(r.object, name));
        return std::isnan(d) ? 0.0 : d;
    };
    double x = edge("x"), y = edge("y");
    // Corners are clamped into the bitmap. A 10 by 10 rectangle at (-5, -5) gives x0 = y0 = 0 and
    // x1 = y1 = 5, so it fills columns and rows 0 to 4.
    int x0 = static_cast<int>(std::clamp(x, 0.0, double(b->width)));
    int y0 = static_cast<int>(std::clamp(y, 0.0, double(b->height)));
    int x1 = static_cast<int>(std::clamp(x + edge("width"), 0.0, double(b->width)));
    int y1 = static_cast<int>(std::clamp(y + edge("height"), 0.0, double(b->height)));
    // The colour is normalised once for this bitmap and then written to every pixel in the
    // rectangle.
    uint32_t color = Normalise(*b, avm1::ToUint32(vm.ToNumber(a[1])));
    for (int row = y0; row < y1; ++row) {
        // One unit of work is charged per row filled.
        vm.Charge();
        std::fill(b->pixels.begin() + static_cast<ptrdiff_t>(row) * b->width + x0,
                  b->pixels.begin() + static_cast<ptrdiff_t>(row) * b->width + x1, color);
    }
    return {};
}

// threshold(source, sourceRect, destPoint, operation, threshold, color, mask, copySource): each source pixel,
// masked, is compared (unsigned) with the masked threshold; a pixel that passes is set to `color` at its place
// from destPoint, one that fails is copied when copySource is set. Gives the number of pixels set; an unknown
// operation sets none.
Value Threshold(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    Value src = Arg(a, 0), rect = Arg(a, 1), point = Arg(a, 2);
    BitmapStore* from = src.IsObject() ? LiveStoreOf(src.object) : nullptr;
    if (!b || !from || !rect.IsObject()) {
        return Value::Number(0);
    }
    std::string op = Arg(a, 3).IsString() ? Arg(a, 3).text : std::string();
    int which = -1;
    // The operation's index selects the comparison below: 0 is <, 1 is <=, 2 is >, 3 is >=, 4 is
    // == and 5 is !=. A name matching no entry leaves which at -1.
    const char* ops[] = {"<", "<=", ">", ">=", "==", "!="};
    for (int i = 0; i < 6; ++i) {
        if (op == ops[i]) {
            which = i;
        }
    }
    if (which < 0) {
        return Value::Number(0);
    }
    auto number = [&](const Value& v, double fallback) {
        double d = v.IsUndefined() ? fallback : vm.ToNumber(v);
        return std::isnan(d) ? 0.0 : d;
    };
    // The mask defaults to all bits, and the threshold is masked as well, so both sides compare
    // only the masked bits. With mask 0xFF000000, threshold 0x80000000 and operation ">=", every
    // pixel with alpha 0x80 or more passes.
    uint32_t mask = a.size() > 6 ? avm1::ToUint32(vm.ToNumber(a[6])) : 0xFFFFFFFFu;
    uint32_t limit = avm1::ToUint32(vm.ToNumber(Arg(a, 4))) & mask;
    // The colour is normalised for this bitmap, not for the source.
    uint32_t color = Normalise(*b, a.size() > 5 ? avm1::ToUint32(vm.ToNumber(a[5])) : 0);
    bool copy = a.size() > 7 && vm.ToBool(a[7]);
    // Reads one coordinate from the rectangle or point. A missing object, missing field or NaN
    // gives 0, so an omitted destPoint is (0, 0).
    auto field = [&](const Value& o, const char* name) {
        return o.IsObject() ? number(vm.GetMember(o.object, name), 0) : 0.0;
    };
    // Coordinates and sizes truncate toward zero.
    int rx = static_cast<int>(field(rect, "x")), ry = static_cast<int>(field(rect, "y"));
    int rw = static_cast<int>(field(rect, "width")), rh = static_cast<int>(field(rect, "height"));
    int px = static_cast<int>(field(point, "x")), py = static_cast<int>(field(point, "y"));
    // The source pixels are copied first so that pixels written into this bitmap are not read back
    // as source when both are the same bitmap.
    std::vector<uint32_t> source = from->pixels;  // the source may be the bitmap itself
    int count = 0;
    // The rectangle is clipped to the source, and each source pixel lands at the same offset from
    // destPoint. With rect x 2, y 3 and point (10, 0), source (2, 3) goes to (10, 0). Pixels that
    // would land outside this bitmap are skipped and not counted.
    for (int y = std::max(ry, 0); y < std::min(ry + rh, from->height); ++y) {
        vm.Charge();
        for (int x = std::max(rx, 0); x < std::min(rx + rw, from->width); ++x) {
            int dx = px + x - rx, dy = py + y - ry;
            if (dx < 0 || dy < 0 || dx >= b->width || dy >= b->height) {
                continue;
            }
            uint32_t pixel = source[static_cast<size_t>(y) * from->width + x];
            uint32_t v = pixel & mask;
            bool pass = which == 0   ? v < limit
                        : which == 1 ? v <= limit
                        : which == 2 ? v > limit
                        : which == 3 ? v >= limit
                        : which == 4 ? v == limit
                                     : v != limit;
            uint32_t& out = b->pixels[static_cast<size_t>(dy) * b->width + dx];
            if (pass) {
                out = color;
                ++count;
            } else if (copy) {
                // A copied pixel is normalised for this bitmap, so a pixel copied into an opaque
                // bitmap becomes fully opaque.
                out = Normalise(*b, pixel);
            }
        }
    }
    return Value::Number(count);
}

// Makes a new BitmapData object with self's prototype, holding a copy of from's size, transparency
// and pixels. The byte budget is checked first, and the script aborts if the copy would exceed it.
// With no player there is neither a check nor any accounting.
Object* NewBitmapLike(Vm& vm, Object* self, const BitmapStore& from) {
    Object* o = vm.NewObject();
    o->proto = self->proto;
    Player* player = static_cast<Player*>(vm.GetHost());
    size_t bytes = from.pixels.size() * 4;
    if (player && player->bitmapBytes + bytes > kMaxBitmapBytes) {
        throw avm1::ScriptAbort("bitmaps use too much memory");
    }
    BitmapStore* b = vm.GetHeap().New<BitmapStore>(player, bytes);
    b->width = from.width;
    b->height = from.height;
    b->transparent = from.transparent;
    b->pixels = from.pixels;
    o->data = Value::Obj(b);
    return o;
}

// A disposed bitmap, or an object with no bitmap, gives undefined.
Value Clone(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    return b ? Value::Obj(NewBitmapLike(vm, self, *b)) : Value{};
}

// 0 when both hold the same pixels; otherwise a bitmap of the differences: per channel for pixels whose colour
// differs (opaque), the alpha difference over white for pixels that differ only in alpha, 0 where equal. Errors
// are negative: -1 this bitmap is unusable, -2 the other one, -3 the widths differ, -4 the heights.
Value Compare(Vm& vm, Object* self, std::vector<Value>& a) {
    BitmapStore* b = LiveStoreOf(self);
    if (!b) {
        return Value::Number(-1);
    }
    Value other = Arg(a, 0);
    BitmapStore* o = other.IsObject() ? LiveStoreOf(other.object) : nullptr;
    if (!o) {
        return Value::Number(-2);
    }
    if (b->width != o->width) {
        return Value::Number(-3);
    }
    if (b->height != o->height) {
        return Value::Number(-4);
    }
    // The difference image is built in a temporary record with no player, so it is never counted;
    // NewBitmapLike then copies it into a counted record. The record keeps the default transparent
    // setting, so the result is transparent.
    BitmapStore diff(nullptr, 0);
    diff.width = b->width;
    diff.height = b->height;
    diff.pixels.assign(b->pixels.size(), 0);
    bool any = false;
    vm.Charge(b->pixels.size() / 4096);
    for (size_t i = 0; i < b->pixels.size(); ++i) {
        uint32_t p = b->pixels[i], q = o->pixels[i];
        if (p == q) {
            continue;
        }
        any = true;
        // Where the colour differs, each channel is this pixel's value minus the other's, wrapped
        // to a byte, and alpha is 0xFF. Example: 0xFF102030 against 0xFF0F2040 gives 0xFF0100F0.
        if ((p & 0xFFFFFF) != (q & 0xFFFFFF)) {
            uint32_t out = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                out |= ((((p >> shift) & 0xFF) - ((q >> shift) & 0xFF)) & 0xFF) << shift;
            }
            diff.pixels[i] = out;
        } else {
            // Where only alpha differs, the result is the alpha difference wrapped to a byte over
            // white. Example: 0xFF112233 against 0x80112233 gives 0x7FFFFFFF.
            diff.pixels[i] = ((((p >> 24) - (q >> 24)) & 0xFF) << 24) | 0xFFFFFF;
        }
    }
    if (!any) {
        return Value::Number(0);
    }
    return Value::Obj(NewBitmapLike(vm, self, diff));
}

// Multiplies each colour channel by alpha/255, rounding to nearest, and keeps alpha itself.
// Example: 0x80FF0000 gives red (255*128+127)/255 = 128, so the result is 0x80800000.
uint32_t PremultipliedOf(uint32_t argb) {
    const uint32_t a = argb >> 24;
    auto mul = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return (a << 24) | mul(16) | mul(8) | mul(0);
}

}  // namespace

// Gives the pixels in premultiplied form for a bitmap fill, or null for a disposed or empty
// bitmap. The copy is kept in fillPixels. When the sizes match and every pixel premultiplies to
// the kept value, that same copy is returned, so fills made from an unchanged bitmap share it.
// Each call still compares every pixel, charged at one unit per 4096.
std::shared_ptr<const swf::Bitmap> BitmapDataPixels(Vm& vm, Object* bitmapData) {
    BitmapStore* b = LiveStoreOf(bitmapData);
    if (!b || b->pixels.empty()) {
        return nullptr;
    }
    vm.Charge(b->pixels.size() / 4096);
    // Fills keep a copy; an unchanged bitmap shares the copy made before instead of making one more.
    const swf::Bitmap* last = b->fillPixels.get();
    if (last && last->width == b->width && last->height == b->height) {
        bool same = true;
        for (size_t i = 0; i < b->pixels.size() && same; ++i) {
            same = last->pixels[i] == PremultipliedOf(b->pixels[i]);
        }
        if (same) {
            return b->fillPixels;
        }
    }
    auto copy = std::make_shared<swf::Bitmap>();
    copy->width = b->width;
    copy->height = b->height;
    copy->pixels.resize(b->pixels.size());
    std::transform(b->pixels.begin(), b->pixels.end(), copy->pixels.begin(), PremultipliedOf);
    b->fillPixels = copy;
    return copy;
}

// Reports the size only for a live, non-empty bitmap. Otherwise width and height are left
// untouched and false is returned.
bool BitmapDataSize(Object* bitmapData, int& width, int& height) {
    const BitmapStore* b = LiveStoreOf(bitmapData);
    if (!b || b->pixels.empty()) {
        return false;
    }
    width = b->width;
    height = b->height;
    return true;
}

namespace {

// clip.attachBitmap(bitmap, depth, pixelSnapping, smoothing): the bitmap is shown at that depth from the clip's
// origin, one pixel to a pixel of the clip, as it is whenever the clip is drawn. Pixel snapping is what drawing
// without rotation or scale does anyway; smoothing samples bilinearly where the clip is scaled.
Value McAttachBitmap(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* live = vm.LiveClip(self);
    Clip* c = live && live->IsClip() ? static_cast<Clip*>(live) : nullptr;
    // Both a live clip and a live BitmapData are required, plus at least a depth argument after
    // the bitmap.
    BitmapStore* b = a.size() >= 2 && a[0].IsObject() ? LiveStoreOf(a[0].object) : nullptr;
    if (!c || !b) {
        return {};
    }
    // The depth becomes a 32-bit integer, and a NaN depth attaches nothing. A bitmap already at
    // that depth is replaced. The BitmapData object is stored rather than its pixels, so later
    // changes to it show. Smoothing is read from a[3]; a[2] is not read.
    double depth = vm.ToNumber(a[1]);
    if (!std::isnan(depth)) {
        c->bitmaps[avm1::ToInt32(depth)] = {a[0].object, a.size() >= 4 && vm.ToBool(a[3])};
    }
    return {};
}

}  // namespace

// Runs only for movies of version 8 and later. attachBitmap is added to the MovieClip prototype,
// so that prototype must already exist. flash and flash.display are created when absent.
void Player::InstallBitmapData() {
    Vm& vm = *vm_;
    if (vm.Version() < 8) {
        return;
    }
    vm.NewNative("attachBitmap", McAttachBitmap, vm.movieClipProto, avm1::kDontEnum | avm1::kDontDelete);
    Value flash = vm.GetMember(vm.global, "flash");
    if (!flash.IsObject()) {
        flash = Value::Obj(vm.NewObject());
        vm.Define(vm.global, "flash", flash, avm1::kDontEnum);
    }
    Value display = vm.GetMember(flash.object, "display");
    if (!display.IsObject()) {
        display = Value::Obj(vm.NewObject());
        vm.Define(flash.object, "display", display, 0);
    }
    Object* proto = vm.NewObject();
    // nativeConstruct is set so that `new` runs Construct and can be refused. The methods and
    // properties go on proto.
    Object* ctor = vm.NewFunction(Construct, proto);
    ctor->nativeConstruct = Construct;
    vm.Define(display.object, "BitmapData", Value::Obj(ctor), avm1::kDontEnum);
    struct {
        const char* name;
        avm1::NativeFn fn;
    } methods[] = {{"getPixel", GetPixel},     {"getPixel32", GetPixel32}, {"setPixel", SetPixel},
                   {"setPixel32", SetPixel32}, {"fillRect", FillRect},     {"clone", Clone},
                   {"compare", Compare},       {"dispose", Dispose},       {"threshold", Threshold}};
    for (const auto& m : methods) {
        vm.NewNative(m.name, m.fn, proto, avm1::kDontEnum | avm1::kDontDelete);
    }
    for (const char* name : {"width", "height", "transparent", "rectangle"}) {
        avm1::DefineNativeProperty(vm, proto, name, Getter, ReadOnly, avm1::kDontEnum | avm1::kDontDelete);
    }
    // The channel values are single bits, so they can be combined: RED_CHANNEL | BLUE_CHANNEL is
    // 5.
    const std::pair<const char*, int> channels[] = {
        {"RED_CHANNEL", 1}, {"GREEN_CHANNEL", 2}, {"BLUE_CHANNEL", 4}, {"ALPHA_CHANNEL", 8}};
    for (const auto& [name, value] : channels) {
        vm.Define(ctor, name, Value::Number(value), 0);
    }
}

}  // namespace engine
