// Timeline and display list of a movie: movie clips with their own timelines, the frame loop, clip events and
// the action queue, over the ActionScript machine.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/avm1/Vm.h"
#include "engine/sound/Mixer.h"
#include "engine/text/FieldFormat.h"
#include "engine/text/RichText.h"
#include "swf/SwfMovie.h"

namespace engine {

class Player;
struct ButtonTransition;  // a change of a button's state under the mouse

// Clip event flags as PlaceObject2 stores them.
enum ClipEvent : uint32_t {
    kEventLoad = 0x01,
    kEventEnterFrame = 0x02,
    kEventUnload = 0x04,
    kEventMouseMove = 0x08,
    kEventMouseDown = 0x10,
    kEventMouseUp = 0x20,
    kEventKeyDown = 0x40,
    kEventKeyUp = 0x80,
    kEventData = 0x100,
    kEventInitialize = 0x200,
    kEventPress = 0x400,
    kEventRelease = 0x800,
    kEventReleaseOutside = 0x1000,
    kEventRollOver = 0x2000,
    kEventRollOut = 0x4000,
    kEventDragOver = 0x8000,
    kEventDragOut = 0x10000,
    kEventKeyPress = 0x20000,
    kEventConstruct = 0x40000,
};

// What a text field shows and how, as scripts set it.
struct TextFieldState {
    uint32_t backgroundColor = 0xFFFFFF;
    uint32_t borderColor = 0;
    uint32_t textColor = 0;
    bool background = false;
    bool border = false;
    bool multiline = false;
    bool wordWrap = false;
    bool password = false;
    bool selectable = true;
    bool html = false;
    bool condenseWhite = false;
    bool embedFonts = false;
    bool input = false;
    bool mouseWheelEnabled = true;
    int maxChars = 0;  // 0: no limit
    std::string autoSize = "none";
    swf::Rect box;                  // the field's rectangle in its own space (twips)
    FieldFormat format, newFormat;  // of plain text a script assigns, and of new text and markup
    // The text with its formats, for the text it was made for (`richFor`): a script that assigns other text
    // replaces it by that text in `format`.
    text::RichText rich;
    std::string richFor;
    bool richMade = false;
};

// A clip's sound settings as Sound objects set them: volume in percent and the share of each input channel in
// each output channel (ll: left to left, lr: left to right, ...). Stored as the player stores them, 32-bit.
struct SoundSettings {
    int32_t volume = 100;
    int32_t ll = 100, lr = 0, rl = 0, rr = 100;
};

// What a script drew on a clip with the drawing API: a shape in the clip's own space (twips) and the pen.
struct Drawing {
    swf::Shape shape;  // bounds are valid once `any` is set
    bool any = false;
    double penX = 0, penY = 0;      // twips
    double startX = 0, startY = 0;  // where the open fill began
    uint32_t fill = 0, line = 0;    // current styles, 1-based; 0 is none
};

class Clip : public avm1::ClipObject {
public:
    explicit Clip(Player* p) : player(p) {}

    // ClipObject
    bool GetDisplayProperty(const std::string& name, avm1::Value& out) override;
    bool SetDisplayProperty(const std::string& name, const avm1::Value& value) override;
    avm1::Value GetPropertyByIndex(int index) override;
    void SetPropertyByIndex(int index, const avm1::Value& value) override;
    avm1::ClipObject* ChildByName(const std::string& name) override;
    void ChildNames(std::vector<std::string>& out) override;
    avm1::ClipObject* ParentClip() override { return parent; }
    avm1::ClipObject* RootClip() override;
    std::string TargetPath() override;
    std::string FirstTargetPath() override;
    std::string SlashPath() override;
    bool Removed() override { return removed; }
    bool IsSprite() override { return kind == swf::CharacterKind::kSprite; }
    void GotoFrame(int frame0, bool play) override;
    bool GotoLabel(const std::string& label, bool play) override;
    int FrameForLabel(const std::string& label) override;
    void Play() override { playing = true; }
    void Stop() override;  // a stopped timeline's streaming sound stops with it
    void NextFrame() override;
    void PrevFrame() override;
    int CurrentFrame() override { return current + 1; }
    int TotalFrames() override { return frames ? static_cast<int>(frames->size()) : 1; }
    int LoadedFrames() override { return TotalFrames(); }
    void CallFrame(int frame0) override;
    void Duplicate(const std::string& name, int depth) override;
    void RemoveClip() override;
    void Trace(std::vector<avm1::Object*>& out) override;

    // The clip masking this one through setMask, while both are on the display list.
    Clip* LiveMask() const { return mask && !mask->removed && mask->maskOf == this ? mask : nullptr; }
    // Whether this clip masks another through setMask (and so is not drawn or hit as content).
    bool MasksAnother() const { return maskOf && !maskOf->removed && maskOf->mask == this; }
    bool Scriptable() const;  // shapes, morph shapes, static text and images are not objects of their own
    swf::Rect Bounds();       // in the parent's coordinates, twips
    swf::Rect LocalBounds();

    Player* player;
    Clip* parent = nullptr;
    swf::CharacterKind kind = swf::CharacterKind::kSprite;
    uint16_t characterId = 0;
    const std::vector<swf::Frame>* frames = nullptr;  // sprites and the root
    std::map<int, Clip*> children;                    // by depth (timeline depths are offset by -16384)
    std::string name;
    std::string firstName;  // the name before a script first renamed it
    bool renamed = false;
    int depth = 0;
    swf::Matrix matrix;
    swf::ColorTransform colorTransform;
    uint16_t ratio = 0;  // morph shapes: how far from the start shape (0) to the end shape (65535)
    double xscale = 100, yscale = 100, rotation = 0;
    bool visible = true;
    int current = -1;  // 0-based frame, -1 before the first
    bool playing = true;
    bool loops = true;  // an unfinished sprite (no ShowFrame and End at its close) stays on its last frame
    bool removed = false;
    bool fromTimeline = false;
    bool transformedByScript = false;  // the timeline's moves leave it alone
    uint8_t blendMode = 0;             // index of the blend mode's name, 0 = "normal"
    bool cacheAsBitmap = false;
    // A clipping layer: its shapes limit the siblings at depths above it up to this one; it is not drawn (0: none).
    int clipDepth = 0;
    Clip* mask = nullptr;    // setMask: the clip whose shapes limit this one
    Clip* maskOf = nullptr;  // the clip this one limits through setMask; it is not drawn meanwhile
    // attachBitmap: the BitmapData objects shown, by depth, with their smoothing.
    struct Attached {
        avm1::Object* bitmap = nullptr;
        bool smoothing = false;
    };
    std::map<int, Attached> bitmaps;
    int placedAtFrame = -1;  // the frame of the parent whose PlaceObject created it
    bool newThisFrame = false;
    int nesting = 0;     // clips above it
    uint64_t order = 0;  // creation order
    std::vector<swf::DisplayOp::ClipAction> clipActions;
    std::string variable;              // text fields: the variable shown
    TextFieldState text;               // text fields
    SoundSettings sound;               // of Sound objects made for this clip
    std::shared_ptr<Drawing> drawing;  // copied on write: duplicates share it until one draws
    uint8_t buttonState = 1;           // buttons: the state shown, 1 up, 2 over, 4 down
};

// Whether a point in the root's space falls on what the clip draws, where its masks let it show.
bool ClipHitsPoint(Clip* clip, double x, double y);
// Whether a point in the root's space falls on the hit area of a button.
bool ButtonHitsPoint(Clip* button, double x, double y);
// The topmost clip or button under a point in the root's space that takes the mouse (`takesMouse`): the walk
// goes from the highest depth down, into clips that do not take it themselves, past invisible ones, within
// clipping layers.
Clip* MouseTargetAt(Clip* root, double x, double y, const std::function<bool(Clip*)>& takesMouse);
// A point in the root's parent space (stage twips) in the clip's own space.
void StageToLocal(Clip* clip, double x, double y, double& lx, double& ly);

class Player : public avm1::Host {
public:
    using TraceSink = std::function<void(const std::string&)>;
    Player(std::shared_ptr<const swf::Movie> movie, TraceSink trace);
    ~Player() override;

    // Input. The pointer in the root's parent space (stage twips). Each returns true when a script ran or
    // something drawn changed (a button's state), so the caller knows to redraw.
    bool PointerMove(double x, double y);
    bool PointerDown();
    bool PointerUp();
    // keyCode: the Windows virtual-key code (what Key.getCode gives); ch: the character typed, 0 if none
    // (what Key.getAscii gives).
    bool KeyDown(int keyCode, char16_t ch);
    bool KeyUp(int keyCode);
    // Whether the pointer is over something that shows the hand cursor now: an enabled button, or a clip with a
    // press/release/rollOver/rollOut handler whose useHandCursor is not false.
    bool HandCursor() const;
    double PointerX() const { return pointerX_; }
    double PointerY() const { return pointerY_; }
    bool IsKeyDown(int keyCode) const { return keysDown_.count(keyCode) > 0; }
    int LastKeyCode() const { return lastKeyCode_; }
    char16_t LastKeyChar() const { return lastKeyChar_; }

    // Runs one frame: the first call shows and runs the first frame.
    void Tick();
    double FrameMs() const;  // the time one frame shows
    // Places what the first frame shows and queues its actions without running them (the first Tick does).
    void ShowFirstFrame();
    int FramesRun() const { return framesRun_; }
    Clip* Root() { return root_; }
    avm1::Vm& GetVm() { return *vm_; }
    const swf::Movie& GetMovie() const { return *movie_; }

    // avm1::Host
    void Trace(const std::string& text) override;
    void GetUrl(const std::string& url, const std::string& target, int method) override;
    double TimeMs() override { return timeMs_; }
    avm1::ClipObject* Level(int n) override { return n == 0 ? root_ : nullptr; }
    void StopSounds() override {
        mixer_.StopAll();
        streams_.clear();
    }

    // The movie's sounds: started by frames and Sound objects, mixed by whoever plays them.
    sound::Mixer& Sounds() { return mixer_; }
    // Starts a DefineSound (decoded on its first start) for an owner: a clip's creation order, or the global owner.
    void StartSound(uint16_t id, const swf::SoundInfo& info, uint64_t owner);
    // A timeline's streaming sound: the block of the frame just entered goes to the mixer; stopped when the
    // timeline stops or the clip goes.
    void FeedStream(Clip* clip, int frame);
    void StopStream(Clip* clip);
    // Hands a clip's Sound settings (null: the global ones) to the mixer.
    void PushSoundTransform(Clip* clip);

    std::string movieUrl = "file:///movie.swf";
    std::function<void(const std::string& command, const std::string& args)> onFsCommand;
    std::function<void(const std::string& url, const std::string& target, int method)> onGetUrl;

    // Used by clips.
    Clip* NewClip(Clip* parent, swf::CharacterKind kind, uint16_t id, int depth);
    void PlaceFromOp(Clip* parent, const swf::DisplayOp& op, int frame);
    void EnterFrame(Clip* clip, int frame, bool runActions);
    void GotoFrame(Clip* clip, int frame);
    void RemoveChild(Clip* clip);
    void QueueFrameActions(Clip* clip, int frame);
    void RunInitActions(Clip* clip, int frame);
    void QueueCode(Clip* clip, const std::vector<uint8_t>& code, bool front = false);
    void QueueEvent(Clip* clip, uint32_t event, const char* method);
    void RunEventNow(Clip* clip, uint32_t event, const char* method);
    void RunQueue();
    void RunConstructs();
    void Initialize(Clip* clip, avm1::Object* initObject);
    void PlaceButtonState(Clip* button);
    std::shared_ptr<const std::vector<uint8_t>> Shared(const std::vector<uint8_t>& code);
    int NextInstanceNumber() { return ++instanceCounter_; }
    avm1::Object* ClassFor(uint16_t characterId);
    void InstallDisplayBuiltins();
    void InstallTextField(avm1::Object* proto);
    void InstallMediaClasses();
    void InstallDrawing(avm1::Object* proto);
    void InstallBitmapData();
    size_t bitmapBytes =
        0;  // pixels held by BitmapData objects not yet collected  // Sound, ContextMenu, flash.net file references
    SoundSettings globalSound;  // of Sound objects made without a clip
    // Sets up a text field placed from the timeline (`definition`) or made by a script (null).
    void InitTextField(Clip* clip, const swf::EditText* definition);
    uint64_t NextOrder() { return ++order_; }

private:
    void AdvanceClip(Clip* clip);
    void CollectClips(Clip* clip, std::vector<Clip*>& out);
    void RunEnterFrameEvents(const std::vector<Clip*>& clips);
    // Input helpers.
    bool TakesMouse(Clip* clip);
    Clip* TargetUnderPointer();
    void FireButtonEvent(Clip* target, const ButtonTransition& event);
    void RunCodeNow(Clip* clip, const std::vector<uint8_t>& code);
    void CallMethodNow(avm1::Object* object, const char* method, const std::vector<avm1::Value>& args = {});
    void ClipEventToAll(uint32_t event, const char* method);
    void Broadcast(const char* object, const char* message);
    void HoverTo(Clip* target);
    void TrackPointer();
    bool TracksAsMenu(Clip* clip);
    bool InputDone(uint64_t scriptsBefore);

    std::shared_ptr<const swf::Movie> movie_;
    sound::Mixer mixer_;
    struct StreamState {
        const std::vector<swf::Frame>* timeline = nullptr;
        int frame = -1;  // the last frame whose block was handed over
        std::unique_ptr<sound::StreamDecoder> decoder;
    };
    std::map<uint64_t, StreamState> streams_;  // by the clip's creation order
    TraceSink trace_;
    std::unique_ptr<avm1::Vm> vm_;
    Clip* root_ = nullptr;
    struct Queued {
        Clip* clip;
        std::shared_ptr<const std::vector<uint8_t>> code;
        std::string method;  // an event method to call instead of code ("onLoad")
        bool evenIfRemoved = false;
    };
    std::deque<Queued> queue_;
    std::deque<std::pair<Clip*, avm1::Object*>> constructQueue_;
    bool inScript_ = false;
    bool runningQueue_ = false;
    std::unordered_map<const void*, std::shared_ptr<const std::vector<uint8_t>>> shared_;
    std::map<std::pair<const void*, uint16_t>, bool> initDone_;
    int framesRun_ = 0;
    bool firstFrameShown_ = false;
    double timeMs_ = 0;
    int instanceCounter_ = 0;
    uint64_t order_ = 0;
    // Input state. The clips under and pressed by the pointer are kept alive by the collection roots.
    double pointerX_ = 0, pointerY_ = 0;
    bool pointerDown_ = false;
    bool pointerSeen_ = false;  // the pointer has moved over the movie: frames check what lies under it
    Clip* hover_ = nullptr;     // the button or clip taking the mouse that the pointer is over
    Clip* pressed_ = nullptr;   // the one the pointer went down on, while it is down
    std::set<int> keysDown_;
    std::map<int, char16_t> keyChars_;  // the character each key held down typed
    int lastKeyCode_ = 0;
    char16_t lastKeyChar_ = 0;
    uint64_t scriptsRun_ = 0;  // scripts and handlers run, to tell the caller whether to redraw
    bool drawnChanged_ = false;
};

// The pixels of a BitmapData object as a bitmap fill draws them (premultiplied, a copy shared while the bitmap is
// unchanged); none for anything else or a disposed bitmap.
std::shared_ptr<const swf::Bitmap> BitmapDataPixels(avm1::Vm& vm, avm1::Object* bitmapData);
// The size of a BitmapData object in pixels; false for anything else or a disposed bitmap.
bool BitmapDataSize(avm1::Object* bitmapData, int& width, int& height);

}  // namespace engine
