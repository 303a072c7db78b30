// Timelines, the display list, clip events and the frame loop.
#include "engine/display/Player.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using avm1::Kind;
using avm1::Object;
using avm1::Value;

namespace {

// Timeline depths from the movie are shifted by this amount, so file depth 1 becomes -16383.
// Timeline placements therefore sit below 0 and script depths start at 0. The root clip uses this
// value as its own depth.
constexpr int kTimelineDepthOffset = -16384;
constexpr int kMaxNesting = 100;  // clips inside clips placed by timelines and buttons
constexpr double kPi = 3.14159265358979323846;

// Lowers ASCII letters one byte at a time. It serves the case-insensitive matches of property
// names and labels, and of child names before version 7.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// One empty frame, shared by every sprite whose definition is missing, so such a clip has one
// frame and nothing to place.
const std::vector<swf::Frame>& EmptyTimeline() {
    static const std::vector<swf::Frame> frames(1);
    return frames;
}

// There are twenty twips to a pixel: 10.33 px becomes 206.6, which rounds to 207 twips.
double RoundTwips(double pixels) {
    return std::round(pixels * 20.0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Clip: display properties

namespace {

// The order of this list matters: GetPropertyByIndex and SetPropertyByIndex switch on positions in
// it, and PropertyIndex loops over all 22 entries.
const char* kPropertyNames[] = {"_x",           "_y",           "_xscale",       "_yscale",       "_currentframe",
                                "_totalframes", "_alpha",       "_visible",      "_width",        "_height",
                                "_rotation",    "_target",      "_framesloaded", "_name",         "_droptarget",
                                "_url",         "_highquality", "_focusrect",    "_soundbuftime", "_quality",
                                "_xmouse",      "_ymouse"};

int PropertyIndex(const std::string& name) {
    // The underscore is checked before lowering, so only names starting with it are looked up.
    // Both _X and _x give 0.
    if (name.empty() || name[0] != '_') {
        return -1;
    }
    std::string l = Lower(name);
    for (int i = 0; i < 22; ++i) {
        if (l == kPropertyNames[i]) {
            return i;
        }
    }
    return -1;
}

void UpdateMatrix(Clip* c) {
    // Rebuilds the scale and rotation part of the matrix from the stored values, dropping any skew
    // and leaving translation untouched. For example, rotation 90 with xscale 200 gives scaleX
    // near 0 and rotateSkew0 2.
    double r = c->rotation * kPi / 180.0;
    double sx = c->xscale / 100.0, sy = c->yscale / 100.0;
    c->matrix.scaleX = sx * std::cos(r);
    c->matrix.rotateSkew0 = sx * std::sin(r);
    c->matrix.rotateSkew1 = -sy * std::sin(r);
    c->matrix.scaleY = sy * std::cos(r);
}

void ReadMatrix(Clip* c) {
    // Reverses UpdateMatrix: the scales are the lengths of the matrix columns and the rotation is
    // the angle of the first column. A scaleX of -1 with no skew reads back as xscale 100 and
    // rotation 180, since lengths are never negative.
    const swf::Matrix& m = c->matrix;
    c->xscale = std::sqrt(m.scaleX * m.scaleX + m.rotateSkew0 * m.rotateSkew0) * 100.0;
    c->yscale = std::sqrt(m.scaleY * m.scaleY + m.rotateSkew1 * m.rotateSkew1) * 100.0;
    c->rotation = std::atan2(m.rotateSkew0, m.scaleX) * 180.0 / kPi;
}

swf::Rect TransformRect(const swf::Rect& r, const swf::Matrix& m) {
    // All four corners are mapped, so a rotated rectangle gets the box around it. The casts
    // truncate the results toward zero.
    double xs[4], ys[4];
    m.Apply(r.xMin, r.yMin, xs[0], ys[0]);
    m.Apply(r.xMax, r.yMin, xs[1], ys[1]);
    m.Apply(r.xMin, r.yMax, xs[2], ys[2]);
    m.Apply(r.xMax, r.yMax, xs[3], ys[3]);
    swf::Rect out;
    out.xMin = static_cast<int32_t>(*std::min_element(xs, xs + 4));
    out.xMax = static_cast<int32_t>(*std::max_element(xs, xs + 4));
    out.yMin = static_cast<int32_t>(*std::min_element(ys, ys + 4));
    out.yMax = static_cast<int32_t>(*std::max_element(ys, ys + 4));
    return out;
}

}  // namespace

swf::Rect Clip::LocalBounds() {
    const swf::Movie& movie = player->GetMovie();
    // Shapes, morphs and text fields take the bounds of their definition, or a zero rectangle if
    // it is missing. A morph is taken at ratio / 65535, so ratio 32768 sits near the midpoint.
    if (kind == swf::CharacterKind::kShape) {
        auto it = movie.shapes.find(characterId);
        return it == movie.shapes.end() ? swf::Rect{} : it->second.bounds;
    }
    if (kind == swf::CharacterKind::kMorphShape) {
        auto it = movie.morphs.find(characterId);
        return it == movie.morphs.end() ? swf::Rect{} : swf::MorphAt(it->second, ratio / 65535.0).bounds;
    }
    if (kind == swf::CharacterKind::kEditText) {
        auto it = movie.editTexts.find(characterId);
        return it == movie.editTexts.end() ? swf::Rect{} : it->second.bounds;
    }
    // Other clips combine the bounds of their drawing, their attached bitmaps (placed at the
    // origin at their pixel size in twips) and their children's bounds in this clip's space.
    bool any = drawing && drawing->any;
    swf::Rect out = any ? drawing->shape.bounds : swf::Rect{};
    std::vector<swf::Rect> parts;
    for (const auto& [d, attached] : bitmaps) {
        int width = 0, height = 0;
        if (BitmapDataSize(attached.bitmap, width, height)) {
            parts.push_back(swf::Rect{0, width * 20, 0, height * 20});
        }
    }
    for (auto& [d, child] : children) {
        parts.push_back(child->Bounds());
    }
    for (const swf::Rect& b : parts) {
        // An all-zero rectangle means empty and is left out, so an empty child does not stretch
        // the box to the origin.
        if (b.xMin == 0 && b.xMax == 0 && b.yMin == 0 && b.yMax == 0) {
            continue;
        }
        if (!any) {
            out = b;
            any = true;
        } else {
            out.xMin = std::min(out.xMin, b.xMin);
            out.yMin = std::min(out.yMin, b.yMin);
            out.xMax = std::max(out.xMax, b.xMax);
            out.yMax = std::max(out.yMax, b.yMax);
        }
    }
    return out;
}

swf::Rect Clip::Bounds() {
    swf::Rect r = LocalBounds();
    // An empty box is not transformed, so an empty clip reports zero size even when it has been
    // moved.
    if (r.xMin == 0 && r.xMax == 0 && r.yMin == 0 && r.yMax == 0) {
        return r;
    }
    return TransformRect(r, matrix);
}

Value Clip::GetPropertyByIndex(int index) {
    switch (index) {
        case 0:
            // Positions are stored in twips, and 20 twips make one pixel.
            return Value::Number(matrix.translateX / 20.0);
        case 1:
            return Value::Number(matrix.translateY / 20.0);
        case 2:
            return Value::Number(xscale);
        case 3:
            return Value::Number(yscale);
        case 4:
            return Value::Number(CurrentFrame());
        case 5:
            return Value::Number(TotalFrames());
        case 6:
            // Alpha comes from the alpha multiplier out of 256: 256 gives 100 and 128 gives 50.
            return Value::Number(colorTransform.multA * 100.0 / 256.0);
        case 7:
            return Value::Bool(visible);
        case 8: {
            // _width and _height use the bounds in the parent's space, so rotation and scale
            // count.
            swf::Rect b = Bounds();
            return Value::Number((b.xMax - b.xMin) / 20.0);
        }
        case 9: {
            swf::Rect b = Bounds();
            return Value::Number((b.yMax - b.yMin) / 20.0);
        }
        case 10:
            return Value::Number(rotation);
        case 11:
            return Value::String(SlashPath());
        case 12:
            return Value::Number(LoadedFrames());
        case 13:
            return Value::String(name);
        case 14:
            // _droptarget, _highquality, _focusrect, _soundbuftime and _quality give fixed
            // answers, and setting them changes nothing.
            return Value::String("");
        case 15:
            return Value::String(player->movieUrl);
        case 16:
            return Value::Number(1);
        case 17:
            return Value::Null();
        case 18:
            return Value::Number(5);
        case 19:
            return Value::String("HIGH");
        case 20:
        case 21: {
            double lx, ly;
            // The pointer is mapped from stage coordinates into this clip's space and then
            // converted from twips to pixels.
            StageToLocal(this, player->PointerX(), player->PointerY(), lx, ly);
            return Value::Number((index == 20 ? lx : ly) / 20.0);
        }
        default:
            return {};
    }
}

void Clip::SetPropertyByIndex(int index, const Value& value) {
    avm1::Vm& vm = player->GetVm();
    // _name and _visible are not converted to a number here; every other value is converted once.
    // A NaN or infinite result leaves the numeric properties unchanged.
    double d = (index == 13 || index == 7) ? 0 : vm.ToNumber(value);
    bool bad = std::isnan(d) || std::isinf(d);
    // Once a script has moved, scaled, turned or faded a clip, the timeline no longer does.
    if (index <= 3 || index == 6 || index == 8 || index == 9 || index == 10) {
        transformedByScript = true;
    }
    switch (index) {
        case 0:
            if (!bad) {
                matrix.translateX = RoundTwips(d);
            }
            break;
        case 1:
            if (!bad) {
                matrix.translateY = RoundTwips(d);
            }
            break;
        case 2:
            if (!bad) {
                xscale = d;
                UpdateMatrix(this);
            }
            break;
        case 3:
            if (!bad) {
                yscale = d;
                UpdateMatrix(this);
            }
            break;
        case 6:
            if (!bad) {
                // Converts percent to 256ths, clamped to the int16 range. For example, 50 becomes
                // 128, and 1000 becomes 2560, so an alpha above 100 is kept.
                colorTransform.multA = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, d * 2.56)));
            }
            break;
        case 7: {
            double n = vm.ToNumber(value);
            // A boolean is taken as it is. Any other value counts by its number, where nonzero
            // means visible, and a value that converts to NaN, such as a non-numeric string,
            // changes nothing.
            if (value.type == avm1::Type::kBool) {
                visible = value.boolean;
            } else if (!std::isnan(n)) {
                visible = n != 0;
            }
            break;
        }
        case 8:
        case 9: {
            if (bad) {
                break;
            }
            swf::Rect local = LocalBounds();
            // The new size sets the scale relative to the unscaled bounds: a local width of 50 px
            // set to 100 gives xscale 200. Clips with no width (or no height) keep their scale.
            double size = index == 8 ? (local.xMax - local.xMin) / 20.0 : (local.yMax - local.yMin) / 20.0;
            if (size > 0) {
                if (index == 8) {
                    xscale = d / size * 100.0;
                } else {
                    yscale = d / size * 100.0;
                }
                UpdateMatrix(this);
            }
            break;
        }
        case 10:
            if (!bad) {
                // Brings the angle into -180..180: 270 becomes -90, -190 becomes 170, and 540
                // becomes 180.
                double r = std::fmod(d, 360.0);
                if (r > 180) {
                    r -= 360;
                } else if (r < -180) {
                    r += 360;
                }
                rotation = r;
                UpdateMatrix(this);
            }
            break;
        case 13:
            // The name before the first rename is kept for FirstTargetPath, however often the clip
            // is renamed later.
            if (!renamed) {
                renamed = true;
                firstName = name;
            }
            name = vm.ToString(value);
            break;
        default:
            break;
    }
}

bool Clip::GetDisplayProperty(const std::string& key, Value& out) {
    if (key.empty() || key[0] != '_') {
        return false;
    }
    int index = PropertyIndex(key);
    if (index >= 0) {
        out = GetPropertyByIndex(index);
        return true;
    }
    std::string l = Lower(key);
    if (l == "_parent") {
        // The root has no parent, so its _parent is undefined.
        out = parent ? Value::Obj(parent) : Value{};
        return true;
    }
    if (l == "_root") {
        out = Value::Obj(RootClip());
        return true;
    }
    if (l == "_lockroot") {
        // _lockroot always reads false, and _global exists only from version 6.
        out = Value::Bool(false);
        return true;
    }
    if (l == "_global" && player->GetVm().Version() >= 6) {
        out = Value::Obj(player->GetVm().global);
        return true;
    }
    return false;
}

bool Clip::SetDisplayProperty(const std::string& key, const Value& value) {
    // Only the indexed names are handled here. A read-only name such as _currentframe still counts
    // as handled, although SetPropertyByIndex ignores it.
    int index = PropertyIndex(key);
    if (index < 0) {
        return false;
    }
    SetPropertyByIndex(index, value);
    return true;
}

bool Clip::Scriptable() const {
    // Shapes, morphs, static text and bitmaps get no script object of their own.
    return kind != swf::CharacterKind::kShape && kind != swf::CharacterKind::kMorphShape &&
           kind != swf::CharacterKind::kText && kind != swf::CharacterKind::kBitmap;
}

avm1::ClipObject* Clip::ChildByName(const std::string& n) {
    avm1::Vm& vm = player->GetVm();
    // From version 7 names must match exactly; before that, case is ignored.
    bool sensitive = vm.Version() >= 7;
    for (auto& [d, c] : children) {
        // Unnamed children never match, even when the name searched for is empty.
        if (c->name.empty()) {
            continue;
        }
        if (sensitive ? c->name == n : Lower(c->name) == Lower(n)) {
            // A named shape, morph, text or image is no object of its own: its name stands for its parent.
            return c->Scriptable() ? c : this;
        }
    }
    return nullptr;
}

// Highest depth first; a name given twice counts once.
void Clip::ChildNames(std::vector<std::string>& out) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!it->second->name.empty()) {
            out.push_back(it->second->name);
        }
    }
}

avm1::ClipObject* Clip::RootClip() {
    Clip* c = this;
    while (c->parent) {
        c = c->parent;
    }
    return c;
}

std::string Clip::TargetPath() {
    // Builds a dotted path from _level0, such as _level0.menu.button. Names are joined as they
    // are.
    if (!parent) {
        return "_level0";
    }
    return parent->TargetPath() + "." + name;
}

std::string Clip::FirstTargetPath() {
    if (!parent) {
        return "_level0";
    }
    // Works like TargetPath but uses each clip's first name, so a clip renamed through _name still
    // gives the path it started with.
    return parent->FirstTargetPath() + "." + (renamed ? firstName : name);
}

std::string Clip::SlashPath() {
    if (!parent) {
        return "/";
    }
    std::string p = parent->SlashPath();
    // The root is /, its children are /a, and deeper clips are /a/b, with no double slash.
    return (p == "/" ? "" : p) + "/" + name;
}

void Clip::GotoFrame(int frame0, bool play) {
    // frame0 is zero-based. The playing state is set after the jump, and stopping also cuts the
    // clip's stream sound.
    player->GotoFrame(this, frame0);
    playing = play;
    if (!play) {
        player->StopStream(this);
    }
}

void Clip::Stop() {
    playing = false;
    player->StopStream(this);
}

int Clip::FrameForLabel(const std::string& label) {
    if (!frames) {
        return -1;
    }
    for (size_t i = 0; i < frames->size(); ++i) {
        for (const std::string& l : (*frames)[i].labels) {
            if (Lower(l) == Lower(label)) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

bool Clip::GotoLabel(const std::string& label, bool play) {
    int f = FrameForLabel(label);
    if (f < 0) {
        return false;
    }
    GotoFrame(f, play);
    return true;
}

void Clip::NextFrame() {
    // At the last frame the clip does not move, but it still stops.
    if (current + 1 < TotalFrames()) {
        player->GotoFrame(this, current + 1);
    }
    Stop();
}

void Clip::PrevFrame() {
    if (current > 0) {
        player->GotoFrame(this, current - 1);
    }
    Stop();
}

void Clip::CallFrame(int frame0) {
    // Runs the frame's actions at once rather than through the queue. It makes no display changes
    // and does not move the clip to that frame.
    if (!frames || frame0 < 0 || frame0 >= TotalFrames()) {
        return;
    }
    for (const auto& code : (*frames)[static_cast<size_t>(frame0)].actions) {
        player->GetVm().RunTimelineCode(player->Shared(code), this, player->GetMovie().version);
    }
}

void Clip::Duplicate(const std::string& newName, int newDepth) {
    // Copies go to the depths scripts may use: from the timeline's lowest to below the reserved top depths.
    if (!parent || removed || newDepth < -16384 || newDepth > 2130690044) {
        return;
    }
    // NewClip replaces whatever already sits at newDepth in the parent.
    Clip* copy = player->NewClip(parent, kind, characterId, newDepth);
    // The copy shares the timeline but starts it afresh from frame 0 through Initialize. Members
    // that scripts set on the original are not copied here.
    copy->frames = frames;
    copy->name = newName;
    copy->matrix = matrix;
    copy->colorTransform = colorTransform;
    copy->xscale = xscale;
    copy->yscale = yscale;
    copy->rotation = rotation;
    copy->visible = visible;
    copy->clipActions = clipActions;
    copy->drawing = drawing;
    player->Initialize(copy, nullptr);
}

void Clip::RemoveClip() {
    // Clips placed by the timeline (negative depths) and those at the reserved top depths stay.
    if (!parent || depth < 0 || depth > 2130690031) {
        return;
    }
    player->RemoveChild(this);
}

void Clip::Trace(std::vector<Object*>& out) {
    // Reports the objects this clip refers to, so the collector keeps its parent, children,
    // attached bitmaps and mask links alive.
    Object::Trace(out);
    if (parent) {
        out.push_back(parent);
    }
    for (auto& [d, c] : children) {
        out.push_back(c);
    }
    for (auto& [d, attached] : bitmaps) {
        out.push_back(attached.bitmap);
    }
    if (mask) {
        out.push_back(mask);
    }
    if (maskOf) {
        out.push_back(maskOf);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Player

Player::Player(std::shared_ptr<const swf::Movie> movie, TraceSink trace)
    : movie_(std::move(movie)), trace_(std::move(trace)) {
    // The VM gets this player as its host. The display builtins are installed before the root clip
    // is made, and the root clip then takes movieClipProto.
    vm_ = std::make_unique<avm1::Vm>(movie_->version, this);
    InstallDisplayBuiltins();
    root_ = vm_->GetHeap().New<Clip>(this);
    root_->proto = vm_->movieClipProto;
    root_->frames = &movie_->frames;
    root_->kind = swf::CharacterKind::kSprite;
    // The root takes the first order number, so it is older than every clip placed later.
    root_->order = NextOrder();
    root_->depth = kTimelineDepthOffset;
    vm_->rootClip = root_;
    // A recursion limit of 0 or less in the movie still allows a call depth of 1.
    vm_->limits.maxCallDepth = std::max<int>(1, movie_->maxRecursion);
}

Player::~Player() = default;

void Player::Trace(const std::string& text) {
    if (trace_) {
        trace_(text);
    }
}

void Player::GetUrl(const std::string& url, const std::string& target, int method) {
    // The prefix test ignores case and works on short URLs: FSCommand:quit passes quit and the
    // target to onFsCommand. Other URLs go to onGetUrl. Without a callback nothing happens.
    if (Lower(url.substr(0, 10)) == "fscommand:") {
        if (onFsCommand) {
            onFsCommand(url.substr(10), target);
        }
        return;
    }
    if (onGetUrl) {
        onGetUrl(url, target, method);
    }
}

std::shared_ptr<const std::vector<uint8_t>> Player::Shared(const std::vector<uint8_t>& code) {
    // The cache is keyed by the address of the code, so each byte vector is copied once and later
    // runs share that copy. A vector copied into a clip, as clip actions are, has its own address
    // and so its own entry.
    auto it = shared_.find(&code);
    if (it != shared_.end()) {
        return it->second;
    }
    auto copy = std::make_shared<const std::vector<uint8_t>>(code);
    shared_[&code] = copy;
    return copy;
}

Clip* Player::NewClip(Clip* parent, swf::CharacterKind kind, uint16_t id, int depth) {
    // Order numbers rise with creation, and Tick runs clips by them, newest first.
    Clip* c = vm_->GetHeap().New<Clip>(this);
    c->parent = parent;
    c->kind = kind;
    c->characterId = id;
    c->depth = depth;
    c->order = NextOrder();
    // nesting counts a clip's ancestors. Timelines and buttons compare it with kMaxNesting before
    // placing children.
    c->nesting = parent ? parent->nesting + 1 : 0;
    if (kind == swf::CharacterKind::kSprite) {
        auto it = movie_->sprites.find(id);
        // A sprite id missing from the movie gets the one-frame empty timeline and loops. A
        // defined sprite loops only when it is marked complete.
        c->frames = it != movie_->sprites.end() ? &it->second.frames : &EmptyTimeline();
        c->loops = it == movie_->sprites.end() || it->second.complete;
    }
    if (parent) {
        auto old = parent->children.find(depth);
        // Any clip already at this depth is removed and unloaded first.
        if (old != parent->children.end()) {
            RemoveChild(old->second);
        }
        parent->children[depth] = c;
    }
    return c;
}

avm1::Object* Player::ClassFor(uint16_t characterId) {
    // Classes registered by scripts are looked up on the Object constructor's __registry under the
    // export names of this character. The first export that finds an object wins.
    Value registry = vm_->GetMember(vm_->objectCtor, "__registry");
    if (!registry.IsObject()) {
        return nullptr;
    }
    for (const auto& [name, id] : movie_->exports) {
        if (id == characterId) {
            Value ctor = vm_->GetMember(registry.object, name);
            if (ctor.IsObject()) {
                return ctor.object;
            }
        }
    }
    return nullptr;
}

// The steps run in a fixed order: prototype by kind, automatic name, text field setup, class
// prototype, init object members, then the initialize event at once, construction and load queued,
// frame 0 entered and button state placed.
void Player::Initialize(Clip* clip, Object* initObject) {
    switch (clip->kind) {
        case swf::CharacterKind::kSprite:
            clip->proto = vm_->movieClipProto;
            break;
        case swf::CharacterKind::kButton:
            clip->proto = vm_->buttonProto;
            break;
        case swf::CharacterKind::kEditText:
            clip->proto = vm_->textFieldProto;
            break;
        default:
            clip->proto = vm_->objectProto;
            break;
    }
    // Only clips, buttons and text fields are named when the timeline gives no name.
    bool nameable = clip->kind == swf::CharacterKind::kSprite || clip->kind == swf::CharacterKind::kButton ||
                    clip->kind == swf::CharacterKind::kEditText;
    if (clip->name.empty() && nameable) {
        // Automatic names are numbered across the whole player: instance1, instance2 and so on.
        clip->name = "instance" + std::to_string(NextInstanceNumber());
    }
    if (clip->kind == swf::CharacterKind::kEditText) {
        auto it = movie_->editTexts.find(clip->characterId);
        if (it != movie_->editTexts.end()) {
            clip->variable = it->second.variable;
            vm_->Define(clip, "text", Value::String(it->second.initialText));
        }
        InitTextField(clip, it != movie_->editTexts.end() ? &it->second : nullptr);
    }
    // Only sprites take a registered class, and its prototype replaces movieClipProto when it is
    // an object.
    Object* klass = clip->kind == swf::CharacterKind::kSprite ? ClassFor(clip->characterId) : nullptr;
    if (klass) {
        Value p = vm_->GetMember(klass, "prototype");
        if (p.IsObject()) {
            clip->proto = p.object;
        }
    }
    if (initObject) {
        // Init object members are copied through SetMember after the prototype is in place.
        for (const std::string& k : vm_->EnumerateKeys(initObject)) {
            vm_->SetMember(clip, k, vm_->GetMember(initObject, k));
        }
    }
    RunEventNow(clip, kEventInitialize, nullptr);
    // The class constructor and construct events run before any frame action that is waiting; from a script
    // (attachMovie) they run at once.
    constructQueue_.push_back({clip, klass});
    QueueEvent(clip, kEventLoad, "onLoad");
    // An empty clip made by a script has no frame to enter: its current frame is 0.
    if (clip->kind == swf::CharacterKind::kSprite && clip->characterId != 0) {
        // Frame 0 is entered with its actions, which queues them. RunQueue runs waiting constructs
        // before any queued entry, so the constructor still comes first.
        EnterFrame(clip, 0, true);
    }
    if (clip->kind == swf::CharacterKind::kButton) {
        PlaceButtonState(clip);
    }
    // Inside a running queue or script, constructors run here, before control returns to the code
    // that made the clip.
    if (runningQueue_ || inScript_) {
        RunConstructs();
    }
}

// A button shows the characters of its current state (up, over or down) as its children; clips among them play
// like any other. A character that the old and the new state show alike at the same depth stays.
void Player::PlaceButtonState(Clip* button) {
    auto it = movie_->buttons.find(button->characterId);
    // A button nested too deeply shows nothing.
    if (it == movie_->buttons.end() || button->nesting >= kMaxNesting) {
        return;
    }
    std::map<int, const swf::ButtonRecord*> wanted;
    for (const swf::ButtonRecord& r : it->second.records) {
        // A record shows in the current state when its state bits overlap buttonState. Records
        // that name the button itself or an unknown character are skipped.
        if ((r.states & button->buttonState) && r.characterId != button->characterId &&
            movie_->characters.count(r.characterId)) {
            wanted.emplace(static_cast<int>(r.depth) + kTimelineDepthOffset, &r);
        }
    }
    // The children are listed before removing any, because RemoveChild changes the children map.
    std::vector<Clip*> shown;
    for (auto& [depth, child] : button->children) {
        shown.push_back(child);
    }
    for (Clip* child : shown) {
        auto w = wanted.find(child->depth);
        if (w == wanted.end() || w->second->characterId != child->characterId) {
            RemoveChild(child);
        }
    }
    for (const auto& [depth, r] : wanted) {
        // Initializing a new child can run code that removes the button, and placement stops
        // there.
        if (button->removed) {
            return;
        }
        if (auto kept = button->children.find(depth); kept != button->children.end()) {
            kept->second->matrix = r->matrix;  // the same character may sit elsewhere in this state
            ReadMatrix(kept->second);
            continue;
        }
        Clip* c = NewClip(button, movie_->characters.at(r->characterId), r->characterId, depth);
        c->matrix = r->matrix;
        ReadMatrix(c);
        Initialize(c, nullptr);
    }
}

void Player::RunConstructs() {
    while (!constructQueue_.empty()) {
        // The entry is copied out and popped before running, because a constructor can attach
        // clips that add more entries.
        auto [clip, klass] = constructQueue_.front();
        constructQueue_.pop_front();
        if (klass) {
            // Each constructor gets a fresh script budget.
            vm_->ResetBudget();
            // The clip is an instance of its class as `new` would have made it.
            vm_->Define(clip, "__constructor__", Value::Obj(klass), avm1::kDontEnum);
            // __constructor__ is always set, but constructor only before version 7.
            if (vm_->Version() < 7) {
                vm_->Define(clip, "constructor", Value::Obj(klass), avm1::kDontEnum);
            }
            // A throw or abort in a constructor ends only that constructor. Its construct event
            // still runs, and the queue carries on.
            try {
                vm_->Call(Value::Obj(klass), clip, {}, clip->proto);
            } catch (const avm1::ScriptThrow&) {
            } catch (const avm1::ScriptAbort&) {
            }
        }
        RunEventNow(clip, kEventConstruct, nullptr);
    }
}

void Player::PlaceFromOp(Clip* parent, const swf::DisplayOp& op, int frame) {
    int depth = static_cast<int>(op.depth) + kTimelineDepthOffset;
    auto it = parent->children.find(depth);
    Clip* existing = it == parent->children.end() ? nullptr : it->second;
    if (op.remove) {
        if (existing) {
            RemoveChild(existing);
        }
        return;
    }
    // A move of the same character updates only the fields it gives. A clip that a script has
    // transformed ignores timeline moves entirely.
    if (op.move && existing && (!op.characterId || *op.characterId == existing->characterId)) {
        if (existing->transformedByScript) {
            return;
        }
        if (op.matrix) {
            existing->matrix = *op.matrix;
            ReadMatrix(existing);
        }
        if (op.colorTransform) {
            existing->colorTransform = *op.colorTransform;
        }
        if (op.ratio) {
            existing->ratio = *op.ratio;
        }
        if (op.clipDepth) {
            // clipDepth is shifted by the same offset as depth.
            existing->clipDepth = static_cast<int>(*op.clipDepth) + kTimelineDepthOffset;
        }
        return;
    }
    if (!op.characterId) {
        return;
    }
    if (op.move && existing) {
        // A new character at an occupied depth keeps the old one's transform unless given.
        swf::Matrix m = existing->matrix;
        RemoveChild(existing);
        existing = nullptr;
        (void)m;
    } else if (existing && !op.move) {
        RemoveChild(existing);  // a new placement at a taken depth replaces what is there
        existing = nullptr;
    }
    if (parent->nesting >= kMaxNesting) {
        return;  // a sprite that places itself, directly or through others, ends here
    }
    auto kindIt = movie_->characters.find(*op.characterId);
    // Ids with no character entry still get a clip, of kind kOther.
    swf::CharacterKind kind = kindIt == movie_->characters.end() ? swf::CharacterKind::kOther : kindIt->second;
    Clip* c = NewClip(parent, kind, *op.characterId, depth);
    c->fromTimeline = true;
    // fromTimeline and placedAtFrame let a backward GotoFrame tell this placement apart from a
    // later placement of the same character.
    c->placedAtFrame = frame;
    if (op.matrix) {
        c->matrix = *op.matrix;
        ReadMatrix(c);
    }
    if (op.colorTransform) {
        c->colorTransform = *op.colorTransform;
    }
    c->ratio = op.ratio.value_or(0);
    if (op.clipDepth) {
        c->clipDepth = static_cast<int>(*op.clipDepth) + kTimelineDepthOffset;
    }
    if (op.name) {
        c->name = *op.name;
    }
    // Each clip holds its own copy of its clip actions.
    c->clipActions = op.clipActions;
    Initialize(c, nullptr);
}

void Player::EnterFrame(Clip* clip, int frame, bool runActions) {
    // Clips without a timeline and out-of-range frames are ignored.
    if (!clip->frames || frame < 0 || frame >= static_cast<int>(clip->frames->size())) {
        return;
    }
    clip->current = frame;
    // Display changes and actions in the order of their tags: a removal before an action unloads first.
    const swf::Frame& f = (*clip->frames)[static_cast<size_t>(frame)];
    // Init actions run at once, ahead of everything queued.
    RunInitActions(clip, frame);
    // Frames passed over by a jump start no sounds.
    for (const swf::SoundStart& start : f.soundStarts) {
        if (!runActions) {
            break;
        }
        uint16_t id = start.soundId;
        // A sound named by export class overrides the id, and an unknown class gives id 0.
        if (!start.className.empty()) {
            auto it = movie_->exports.find(start.className);
            id = it == movie_->exports.end() ? 0 : it->second;
        }
        StartSound(id, start.info, clip->order);
    }
    if (runActions) {
        FeedStream(clip, frame);
    }
    size_t queued = 0;
    // actionsBefore on each op counts the frame's actions that come before it in tag order. For
    // example, with actions A and B and one op with actionsBefore 1, A is queued, the op is
    // applied, then B is queued.
    auto queueUpTo = [&](size_t n) {
        n = std::min(n, f.actions.size());
        for (; runActions && queued < n; ++queued) {
            QueueCode(clip, f.actions[queued]);
        }
    };
    for (const swf::DisplayOp& op : f.ops) {
        // A placement can unload the clip itself, in which case the rest of the frame is dropped.
        if (clip->removed) {
            return;
        }
        queueUpTo(op.actionsBefore);
        PlaceFromOp(clip, op, frame);
    }
    queueUpTo(f.actions.size());
}

void Player::StartSound(uint16_t id, const swf::SoundInfo& info, uint64_t owner) {
    // Each sound is decoded once, on its first start, and then kept in the mixer.
    if (!mixer_.HasSound(id)) {
        auto it = movie_->sounds.find(id);
        if (it == movie_->sounds.end()) {
            return;
        }
        sound::Pcm pcm;
        std::string error;
        if (!sound::Decode(it->second, pcm, error)) {
            pcm = sound::Pcm{};  // remembered as silent, so that a damaged sound is decoded once
        }
        mixer_.AddSound(id, std::move(pcm));
    }
    mixer_.Start(id, info, owner);
}

void Player::FeedStream(Clip* clip, int frame) {
    const swf::Frame& f = (*clip->frames)[static_cast<size_t>(frame)];
    if (!f.streamBlock) {
        return;
    }
    const std::optional<swf::StreamHead>* head = &movie_->streamHead;
    // The root plays the movie's stream. A sprite clip plays its sprite's stream only while it
    // still runs that sprite's own frames.
    if (clip->parent) {
        auto sprite = movie_->sprites.find(clip->characterId);
        if (sprite == movie_->sprites.end() || &sprite->second.frames != clip->frames) {
            return;
        }
        head = &sprite->second.streamHead;
    }
    if (!*head) {
        return;
    }
    StreamState& state = streams_[clip->order];
    // A new timeline, or no decoder yet, starts a fresh decoder and cuts what the mixer held for
    // this clip.
    if (!state.decoder || state.timeline != clip->frames) {
        state = StreamState{};
        state.timeline = clip->frames;
        state.decoder = std::make_unique<sound::StreamDecoder>(**head);
        mixer_.StopStream(clip->order);
    } else if (frame != state.frame + 1 && !(frame == 0 && state.frame + 1 == static_cast<int>(clip->frames->size()))) {
        // A jump: the stream goes on from the block of the frame jumped to (a loop back to the start plays on).
        state.decoder->Restart();
        mixer_.StopStream(clip->order);
    }
    // For example, in a 10-frame clip, going from frame 9 to frame 0 counts as playing on, while
    // going from 3 to 7 counts as a jump.
    state.frame = frame;
    mixer_.FeedStream(clip->order, state.decoder->Decode(*f.streamBlock));
}

void Player::StopStream(Clip* clip) {
    // Forgetting the state makes the next FeedStream start with a new decoder.
    streams_.erase(clip->order);
    mixer_.StopStream(clip->order);
}

void Player::PushSoundTransform(Clip* clip) {
    const SoundSettings& s = clip ? clip->sound : globalSound;
    // Global settings go to the mixer's global owner, and clip settings go to the clip's order
    // number.
    mixer_.SetTransform(clip ? clip->order : sound::Mixer::kGlobalOwner, {s.volume, s.ll, s.lr, s.rl, s.rr});
}

void Player::RunInitActions(Clip* clip, int frame) {
    const swf::Frame& f = (*clip->frames)[static_cast<size_t>(frame)];
    for (const auto& [id, code] : f.initActions) {
        // The key is the frame's address plus the init action id, so each init action runs once
        // for the player's lifetime, even if the frame is entered again or by another instance.
        auto key = std::make_pair(static_cast<const void*>(&f), id);
        if (initDone_[key]) {
            continue;
        }
        initDone_[key] = true;
        // Init actions run before anything else that is waiting.
        vm_->RunTimelineCode(Shared(code), clip, movie_->version);
    }
}

void Player::QueueFrameActions(Clip* clip, int frame) {
    const swf::Frame& f = (*clip->frames)[static_cast<size_t>(frame)];
    RunInitActions(clip, frame);
    for (const auto& code : f.actions) {
        QueueCode(clip, code);
    }
}

void Player::QueueCode(Clip* clip, const std::vector<uint8_t>& code, bool front) {
    // front lets this code jump ahead of everything already queued.
    Queued q{clip, Shared(code), {}, false};
    if (front) {
        queue_.push_front(std::move(q));
    } else {
        queue_.push_back(std::move(q));
    }
}

void Player::QueueEvent(Clip* clip, uint32_t event, const char* method) {
    for (const auto& a : clip->clipActions) {
        if (a.events & event) {
            // Unload entries carry the flag that makes RunQueue run them even though the clip is
            // removed.
            queue_.push_back({clip, Shared(a.code), {}, event == kEventUnload});
        }
    }
    if (method) {
        // An entry without code calls the named method on the clip when its turn comes.
        queue_.push_back({clip, nullptr, method, event == kEventUnload});
    }
}

void Player::RunEventNow(Clip* clip, uint32_t event, const char* method) {
    // Matching clip event handlers run at once, bypassing the queue.
    for (const auto& a : clip->clipActions) {
        if (a.events & event) {
            vm_->RunTimelineCode(Shared(a.code), clip, movie_->version);
        }
    }
}

void Player::RunQueue() {
    // Nested calls return at once, and the outer loop picks up what they queued.
    if (runningQueue_) {
        return;
    }
    runningQueue_ = true;
    size_t guard = 0;
    RunConstructs();
    // At most 1000000 entries run per call; anything left over is dropped by the clear below, so
    // code that keeps queueing code still ends.
    while (!queue_.empty() && guard++ < 1000000) {
        Queued q = std::move(queue_.front());
        queue_.pop_front();
        // Entries for removed clips are skipped, except unload entries.
        if (q.clip->removed && !q.evenIfRemoved) {
            continue;
        }
        if (q.code) {
            ++scriptsRun_;
            vm_->RunTimelineCode(q.code, q.clip, movie_->version);
            // Clips made by that code are constructed before the next entry runs.
            RunConstructs();
        } else {
            CallMethodNow(q.clip, q.method.c_str());
        }
    }
    queue_.clear();
    runningQueue_ = false;
}

void Player::RemoveChild(Clip* clip) {
    if (!clip || clip->removed) {
        return;
    }
    if (clip->parent) {
        auto it = clip->parent->children.find(clip->depth);
        // The parent's entry is erased only if it still points at this clip, because NewClip may
        // already have put another clip at that depth.
        if (it != clip->parent->children.end() && it->second == clip) {
            clip->parent->children.erase(it);
        }
    }
    // Children are unloaded before their parent.
    std::function<void(Clip*)> unload = [&](Clip* c) {
        for (auto& [d, child] : c->children) {
            unload(child);
        }
        // Each clip in the subtree, children first, is marked removed, has its stream stopped and
        // gets its unload queued. Descendants stay in their removed parents' maps.
        c->removed = true;
        StopStream(c);
        QueueEvent(c, kEventUnload, "onUnload");
    };
    unload(clip);
}

void Player::GotoFrame(Clip* clip, int frame) {
    if (!clip->frames || clip->removed) {
        return;
    }
    int total = static_cast<int>(clip->frames->size());
    if (frame < 0) {
        return;  // before the first frame: ignored
    }
    // Past the last frame: the last frame is shown, its actions do not run.
    bool past = frame >= total;
    frame = std::min(frame, total - 1);
    // Going to the current frame does nothing, not even running its actions.
    if (frame == clip->current) {
        return;
    }
    if (frame > clip->current) {
        // Going forward, every frame in between is entered for its display changes. Only the
        // target frame queues actions and starts sounds, and it does neither when the jump went
        // past the end.
        for (int f = clip->current + 1; f <= frame && !clip->removed; ++f) {
            EnterFrame(clip, f, f == frame && !past);
        }
        return;
    }
    // Backwards: the display list as it is at the target frame; timeline children that stay are kept.
    struct Want {
        uint16_t id = 0;
        int placed = -1;
        const swf::DisplayOp* op = nullptr;
        std::optional<swf::Matrix> matrix;
        std::optional<swf::ColorTransform> cx;
        std::optional<uint16_t> ratio;
    };
    std::map<int, Want> want;
    // Replays the display ops of frames 0 through the target to work out what each depth should
    // hold.
    for (int f = 0; f <= frame; ++f) {
        for (const swf::DisplayOp& op : (*clip->frames)[static_cast<size_t>(f)].ops) {
            int depth = static_cast<int>(op.depth) + kTimelineDepthOffset;
            if (op.remove) {
                want.erase(depth);
                continue;
            }
            auto it = want.find(depth);
            // A move keeps the depth's entry and merges only the fields it gives.
            if (op.move && it != want.end() && (!op.characterId || *op.characterId == it->second.id)) {
                if (op.matrix) {
                    it->second.matrix = op.matrix;
                }
                if (op.colorTransform) {
                    it->second.cx = op.colorTransform;
                }
                if (op.ratio) {
                    it->second.ratio = op.ratio;
                }
                continue;
            }
            // A placement without move at a depth that is already held is ignored.
            if (!op.characterId || (it != want.end() && !op.move)) {
                continue;
            }
            Want w;
            w.id = *op.characterId;
            // placed records the frame of the last placement, which is compared with placedAtFrame
            // below.
            w.placed = f;
            w.op = &op;
            w.matrix = op.matrix;
            w.cx = op.colorTransform;
            w.ratio = op.ratio;
            want[depth] = w;
        }
    }
    std::vector<Clip*> existing;
    for (auto& [d, c] : clip->children) {
        existing.push_back(c);
    }
    // Everything in the timeline's depths that the target frame does not hold goes, clips made by scripts too;
    // clips at script depths (swapped there or made by scripts) stay.
    for (Clip* c : existing) {
        // Script depths, 0 and above, are never touched when going back.
        if (c->depth >= 0) {
            continue;
        }
        auto it = want.find(c->depth);
        if (!c->fromTimeline || it == want.end() || it->second.id != c->characterId ||
            it->second.placed != c->placedAtFrame) {
            RemoveChild(c);
        } else {
            if (it->second.matrix) {
                c->matrix = *it->second.matrix;
                ReadMatrix(c);
            }
            if (it->second.cx) {
                c->colorTransform = *it->second.cx;
            }
            // ratio resets to 0 when the target frame gives none.
            c->ratio = it->second.ratio.value_or(0);
        }
    }
    clip->current = frame;
    // The target frame's actions are queued before any missing children are placed, so they come
    // ahead of those new clips' queued events.
    if (!past) {
        QueueFrameActions(clip, frame);
        FeedStream(clip, frame);
    }
    for (auto& [depth, w] : want) {
        if (clip->children.count(depth)) {
            continue;
        }
        // Each missing depth is placed fresh with the merged transform. placedAtFrame is the frame
        // of the original placement, so a later backward jump keeps the clip.
        swf::DisplayOp op = *w.op;
        op.move = false;
        op.matrix = w.matrix;
        op.colorTransform = w.cx;
        op.ratio = w.ratio;
        PlaceFromOp(clip, op, w.placed);
    }
}

void Player::AdvanceClip(Clip* clip) {
    // Only playing sprites advance.
    if (!clip->playing || clip->removed || !clip->frames || clip->kind != swf::CharacterKind::kSprite) {
        return;
    }
    int total = static_cast<int>(clip->frames->size());
    if (clip->current + 1 < total) {
        EnterFrame(clip, clip->current + 1, true);
    } else if (total > 1 && clip->loops) {
        GotoFrame(clip, 0);
    }
}

void Player::CollectClips(Clip* clip, std::vector<Clip*>& out) {
    // Parents come before their children, though Tick sorts the list again anyway.
    out.push_back(clip);
    for (auto& [d, c] : clip->children) {
        CollectClips(c, out);
    }
}

void Player::ShowFirstFrame() {
    // Runs once, entering the root's frame 0 with its actions.
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        EnterFrame(root_, 0, true);
    }
}

double Player::FrameMs() const {
    // A frame rate of 0 or less counts as 12 frames a second, about 83.3 ms per frame; a rate of
    // 24 gives about 41.7 ms.
    return movie_->frameRate > 0 ? 1000.0 / movie_->frameRate : 1000.0 / 12;
}

void Player::Tick() {
    // The first tick only shows frame 0 and runs its queue, without advancing time.
    if (framesRun_ == 0) {
        ShowFirstFrame();
        RunQueue();
    } else {
        timeMs_ += FrameMs();
        // Newest first, as the player keeps its list of clips to run.
        std::vector<Clip*> clips;
        CollectClips(root_, clips);
        // Sorted by descending order number, so the clips created last run first.
        std::sort(clips.begin(), clips.end(), [](Clip* a, Clip* b) { return a->order > b->order; });
        // Each clip's enterFrame event is queued before what its own frame change queues.
        for (Clip* c : clips) {
            // A clip removed earlier in this tick, by another clip's frame change, is skipped.
            if (!c->removed) {
                QueueEvent(c, kEventEnterFrame, "onEnterFrame");
                AdvanceClip(c);
            }
        }
        RunQueue();
    }
    // Clips that moved, came or went under a still pointer: it leaves them or comes over them.
    if (pointerSeen_) {
        TrackPointer();
        RunQueue();
        drawnChanged_ = false;  // the frame is drawn anyway
    }
    // Timers fire in the time that passes until the next frame, each call's queued actions run after it.
    vm_->RunIntervals(timeMs_ + FrameMs(), [this] { RunQueue(); });
    vm_->ClearStack();
    ++framesRun_;
    // A collection runs once the heap reports more than 20000 since the last one. The hovered and
    // pressed clips are added as roots alongside the VM's own.
    if (vm_->GetHeap().SinceCollect() > 20000) {
        std::vector<Object*> roots = vm_->Roots();
        for (Clip* c : {hover_, pressed_}) {
            if (c) {
                roots.push_back(c);
            }
        }
        vm_->GetHeap().Collect(roots);
    }
}

}  // namespace engine
