// Mouse and keyboard: buttons and clips with button handlers under the pointer, their states and events, clip
// events and the Mouse and Key listeners.
#include <algorithm>

#include "engine/display/Player.h"

namespace engine {

using avm1::Kind;
using avm1::Object;
using avm1::Value;

// One transition of a button or a clip with button handlers: the clip event flag of its on(...) handlers, the
// button's action conditions, the method called and the state the button shows afterwards.
struct ButtonTransition {
    uint32_t clipEvent;
    uint16_t conditions;
    const char* method;
    uint8_t state;  // 1 up, 2 over, 4 down
};

namespace {

constexpr uint8_t kUp = 1, kOver = 2, kDown = 4;

// Button action conditions: idle to over-up (roll over), over-up to idle (roll out), over-up to over-down
// (press), over-down to over-up (release), over-down to out-down (drag out), out-down to over-down (drag over),
// out-down to idle (release outside).
constexpr uint16_t kCondRollOver = 0x0001, kCondRollOut = 0x0002, kCondPress = 0x0004, kCondRelease = 0x0008,
                   kCondDragOut = 0x0010, kCondDragOver = 0x0020, kCondReleaseOutside = 0x0040;

constexpr uint32_t kMouseHandlerEvents = kEventPress | kEventRelease | kEventReleaseOutside | kEventRollOver |
                                         kEventRollOut | kEventDragOver | kEventDragOut;
constexpr uint32_t kHandCursorEvents =
    kEventPress | kEventRelease | kEventReleaseOutside | kEventRollOver | kEventRollOut;

struct HandlerMethod {
    uint32_t event;
    const char* method;
};
const HandlerMethod kHandlerMethods[] = {
    {kEventPress, "onPress"},       {kEventRelease, "onRelease"}, {kEventReleaseOutside, "onReleaseOutside"},
    {kEventRollOver, "onRollOver"}, {kEventRollOut, "onRollOut"}, {kEventDragOver, "onDragOver"},
    {kEventDragOut, "onDragOut"},
};

// Whether a clip handles any of `events`: an on(...) handler for one of them or a method of its name.
bool HasHandler(avm1::Vm& vm, Clip* c, uint32_t events) {
    if (std::any_of(c->clipActions.begin(), c->clipActions.end(),
                    [events](const swf::DisplayOp::ClipAction& a) { return a.events & events; })) {
        return true;
    }
    for (const HandlerMethod& h : kHandlerMethods) {
        if (h.event & events) {
            const Value fn = vm.GetMember(c, h.method);
            if (fn.IsObject() && fn.object->kind == Kind::kFunction) {
                return true;
            }
        }
    }
    return false;
}

// The code a button's key condition names for a key: the arrows, editing and navigation keys by small numbers,
// printable characters by themselves.
int ButtonKeyCode(int virtualKey, char16_t ch) {
    switch (virtualKey) {
        case 0x25:
            return 1;  // left
        case 0x27:
            return 2;  // right
        case 0x24:
            return 3;  // home
        case 0x23:
            return 4;  // end
        case 0x2D:
            return 5;  // insert
        case 0x2E:
            return 6;  // delete
        case 0x08:
            return 8;  // backspace
        case 0x0D:
            return 13;  // enter
        case 0x26:
            return 14;  // up
        case 0x28:
            return 15;  // down
        case 0x21:
            return 16;  // page up
        case 0x22:
            return 17;  // page down
        case 0x09:
            return 18;  // tab
        case 0x1B:
            return 19;  // escape
        default:
            break;
    }
    return ch >= 32 && ch <= 126 ? ch : 0;
}

const ButtonTransition kRollOver{kEventRollOver, kCondRollOver, "onRollOver", kOver};
const ButtonTransition kRollOut{kEventRollOut, kCondRollOut, "onRollOut", kUp};
const ButtonTransition kPress{kEventPress, kCondPress, "onPress", kDown};
const ButtonTransition kRelease{kEventRelease, kCondRelease, "onRelease", kOver};
const ButtonTransition kReleaseOutside{kEventReleaseOutside, kCondReleaseOutside, "onReleaseOutside", kUp};
const ButtonTransition kDragOut{kEventDragOut, kCondDragOut, "onDragOut", kOver};
const ButtonTransition kDragOver{kEventDragOver, kCondDragOver, "onDragOver", kDown};
// Tracked as a menu: idle to over-down and over-down to idle.
const ButtonTransition kMenuDragOver{kEventDragOver, 0x0080, "onDragOver", kDown};
const ButtonTransition kMenuDragOut{kEventDragOut, 0x0100, "onDragOut", kUp};

}  // namespace

bool Player::TakesMouse(Clip* c) {
    if (c->removed) {
        return false;
    }
    if (c->kind == swf::CharacterKind::kSprite) {
        if (!HasHandler(*vm_, c, kMouseHandlerEvents)) {
            return false;
        }
    } else if (c->kind != swf::CharacterKind::kButton) {
        return false;
    }
    return vm_->ToBool(vm_->GetMember(c, "enabled"));
}

Clip* Player::TargetUnderPointer() {
    const swf::Matrix& m = root_->matrix;
    double det = m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1;
    if (det == 0) {
        return nullptr;
    }
    // The pointer into the root's space.
    double px = pointerX_ - m.translateX, py = pointerY_ - m.translateY;
    double x = (m.scaleY * px - m.rotateSkew1 * py) / det, y = (-m.rotateSkew0 * px + m.scaleX * py) / det;
    return MouseTargetAt(root_, x, y, [this](Clip* c) { return TakesMouse(c); });
}

void Player::RunCodeNow(Clip* clip, const std::vector<uint8_t>& code) {
    ++scriptsRun_;
    vm_->ResetBudget();
    vm_->RunTimelineCode(Shared(code), clip, movie_->version);
    RunConstructs();
}

void Player::CallMethodNow(Object* object, const char* method, const std::vector<Value>& args) {
    Value fn = vm_->GetMember(object, method);
    if (!fn.IsObject() || fn.object->kind != Kind::kFunction) {
        return;
    }
    ++scriptsRun_;
    vm_->ResetBudget();
    try {
        vm_->Call(fn, object, args);
    } catch (const avm1::ScriptThrow&) {
    } catch (const avm1::ScriptAbort&) {
    }
}

// A button switches to the state the transition leads to and runs its actions for it (in the timeline holding
// it), then its method; a clip runs its on(...) handlers for it, then its method.
void Player::FireButtonEvent(Clip* target, const ButtonTransition& event) {
    if (!target || target->removed) {
        return;
    }
    if (target->kind == swf::CharacterKind::kButton) {
        if (target->buttonState != event.state) {
            target->buttonState = event.state;
            PlaceButtonState(target);
            drawnChanged_ = true;
        }
        auto it = movie_->buttons.find(target->characterId);
        if (it != movie_->buttons.end() && target->parent) {
            for (const swf::Button::Action& a : it->second.actions) {
                if ((a.conditions & event.conditions) && !target->removed && !target->parent->removed) {
                    RunCodeNow(target->parent, a.code);
                }
            }
        }
    } else {
        for (const auto& a : target->clipActions) {
            if ((a.events & event.clipEvent) && !target->removed) {
                RunCodeNow(target, a.code);
            }
        }
    }
    if (!target->removed) {
        CallMethodNow(target, event.method);
    }
    RunQueue();
}

// Clip events of the mouse and keys go to every clip, newest first as the frame's events do; clips also hear
// the mouse through their own methods.
void Player::ClipEventToAll(uint32_t event, const char* method) {
    std::vector<Clip*> clips;
    CollectClips(root_, clips);
    std::sort(clips.begin(), clips.end(), [](Clip* a, Clip* b) { return a->order > b->order; });
    for (Clip* c : clips) {
        if (!c->removed) {
            QueueEvent(c, event, c->kind == swf::CharacterKind::kSprite ? method : nullptr);
        }
    }
    RunQueue();
}

void Player::Broadcast(const char* object, const char* message) {
    Value o = vm_->GetMember(vm_->global, object);
    if (!o.IsObject()) {
        return;
    }
    Value listeners = vm_->GetMember(o.object, "_listeners");
    if (listeners.IsObject() && vm_->ToNumber(vm_->GetMember(listeners.object, "length")) > 0) {
        ++scriptsRun_;
    }
    Value fn = vm_->GetMember(o.object, "broadcastMessage");
    if (fn.IsObject() && fn.object->kind == Kind::kFunction) {
        vm_->ResetBudget();
        try {
            vm_->Call(fn, o.object, {Value::String(message)});
        } catch (const avm1::ScriptThrow&) {
        } catch (const avm1::ScriptAbort&) {
        }
    }
    RunQueue();
}

void Player::HoverTo(Clip* target) {
    if (target == hover_) {
        return;
    }
    Clip* old = hover_;
    hover_ = target;
    if (old && !old->removed) {
        FireButtonEvent(old, kRollOut);
    }
    if (target && hover_ == target) {
        FireButtonEvent(target, kRollOver);
    }
}

bool Player::InputDone(uint64_t scriptsBefore) {
    RunQueue();
    vm_->ClearStack();
    bool changed = scriptsRun_ != scriptsBefore || drawnChanged_;
    drawnChanged_ = false;
    return changed;
}

bool Player::TracksAsMenu(Clip* clip) {
    if (clip->kind == swf::CharacterKind::kButton) {
        auto it = movie_->buttons.find(clip->characterId);
        if (it != movie_->buttons.end() && it->second.trackAsMenu) {
            return true;
        }
    }
    return vm_->ToBool(vm_->GetMember(clip, "trackAsMenu"));
}

// Who hears the pointer where it is now: over something new, the old one hears it leave and the new one come
// over; held down, only the clip pressed hears the pointer leave it and come back. A clip tracked as a menu lets
// go of the pointer when it leaves (and goes up), and one the held pointer comes over takes it (and goes down).
void Player::TrackPointer() {
    Clip* target = TargetUnderPointer();
    if (pressed_ && pressed_->removed) {
        pressed_ = nullptr;
    }
    if (!pointerDown_) {
        HoverTo(target);
    } else if (pressed_) {
        bool over = target == pressed_, wasOver = hover_ == pressed_;
        if (wasOver && !over) {
            hover_ = nullptr;
            Clip* left = pressed_;
            if (TracksAsMenu(left)) {
                pressed_ = nullptr;
                FireButtonEvent(left, kMenuDragOut);
                if (target && TracksAsMenu(target)) {
                    TrackPointer();
                }
            } else {
                FireButtonEvent(left, kDragOut);
            }
        } else if (!wasOver && over) {
            hover_ = pressed_;
            FireButtonEvent(pressed_, kDragOver);
        }
    } else if (target && target != hover_ && TracksAsMenu(target)) {
        hover_ = pressed_ = target;
        FireButtonEvent(target, kMenuDragOver);
    }
}

bool Player::PointerMove(double x, double y) {
    uint64_t before = scriptsRun_;
    pointerX_ = x;
    pointerY_ = y;
    pointerSeen_ = true;
    ClipEventToAll(kEventMouseMove, "onMouseMove");
    Broadcast("Mouse", "onMouseMove");
    TrackPointer();
    return InputDone(before);
}

bool Player::PointerDown() {
    if (pointerDown_) {
        return false;
    }
    uint64_t before = scriptsRun_;
    pointerDown_ = true;
    pointerSeen_ = true;
    ClipEventToAll(kEventMouseDown, "onMouseDown");
    Broadcast("Mouse", "onMouseDown");
    Clip* target = TargetUnderPointer();
    HoverTo(target);
    if (target && !target->removed && hover_ == target) {
        pressed_ = target;
        FireButtonEvent(target, kPress);
    }
    return InputDone(before);
}

bool Player::PointerUp() {
    if (!pointerDown_) {
        return false;
    }
    uint64_t before = scriptsRun_;
    pointerDown_ = false;
    ClipEventToAll(kEventMouseUp, "onMouseUp");
    Broadcast("Mouse", "onMouseUp");
    Clip* pressed = pressed_;
    pressed_ = nullptr;
    if (pressed && !pressed->removed) {
        if (hover_ == pressed) {
            FireButtonEvent(pressed, kRelease);
        } else {
            FireButtonEvent(pressed, kReleaseOutside);
        }
    }
    // What is under the pointer now hears it come over.
    HoverTo(TargetUnderPointer());
    return InputDone(before);
}

bool Player::KeyDown(int keyCode, char16_t ch) {
    uint64_t before = scriptsRun_;
    keysDown_.insert(keyCode);
    keyChars_[keyCode] = ch;
    lastKeyCode_ = keyCode;
    lastKeyChar_ = ch;
    ClipEventToAll(kEventKeyDown, nullptr);
    Broadcast("Key", "onKeyDown");
    // Buttons' key conditions and clips' on(keyPress ...) handlers for the key, wherever they are.
    int code = ButtonKeyCode(keyCode, ch);
    if (code != 0) {
        std::vector<Clip*> clips;
        CollectClips(root_, clips);
        for (Clip* c : clips) {
            if (c->removed) {
                continue;
            }
            if (c->kind == swf::CharacterKind::kButton) {
                auto it = movie_->buttons.find(c->characterId);
                if (it == movie_->buttons.end() || !c->parent) {
                    continue;
                }
                for (const swf::Button::Action& a : it->second.actions) {
                    if (((a.conditions >> 9) & 0x7F) == code && !c->parent->removed) {
                        RunCodeNow(c->parent, a.code);
                    }
                }
            } else {
                for (const auto& a : c->clipActions) {
                    if ((a.events & kEventKeyPress) && a.keyCode == code && !c->removed) {
                        RunCodeNow(c, a.code);
                    }
                }
            }
            RunQueue();
        }
    }
    return InputDone(before);
}

bool Player::KeyUp(int keyCode) {
    uint64_t before = scriptsRun_;
    keysDown_.erase(keyCode);
    auto it = keyChars_.find(keyCode);
    lastKeyCode_ = keyCode;
    lastKeyChar_ = it == keyChars_.end() ? 0 : it->second;
    if (it != keyChars_.end()) {
        keyChars_.erase(it);
    }
    ClipEventToAll(kEventKeyUp, nullptr);
    Broadcast("Key", "onKeyUp");
    return InputDone(before);
}

bool Player::HandCursor() const {
    // What the pointer is over, as the last input or frame found it (held down: the target pressed, while over it).
    auto* self = const_cast<Player*>(this);
    Clip* target = hover_;
    if (!target || target->removed) {
        return false;
    }
    avm1::Vm& vm = *self->vm_;
    Value hand = vm.GetMember(target, "useHandCursor");
    if (hand.type != avm1::Type::kUndefined && !vm.ToBool(hand)) {
        return false;
    }
    return target->kind == swf::CharacterKind::kButton || HasHandler(vm, target, kHandCursorEvents);
}

}  // namespace engine
