// The settings record: the fixed 50280-byte configuration of one packaged movie, carried as the item
// "Ini information". One table (PROJECTOR_SETTINGS_FIELDS) lists every field with its offset, size and type;
// the typed accessors, the field handles in namespace `fields`, the packager's manifest and its manual all
// follow from it, and a compile-time check proves that the table covers the record exactly.
//
// Access, by handle (checked at compile time) or by name (checked at run time):
//     SettingsRecord record = SettingsRecord::FromBytes(settingsStream);
//     int32_t width = record.Get(fields::WindowWidth);
//     std::string title = record.Get(fields::Title);          // text up to the first zero byte
//     int32_t quality = record.Get(fields::QualityByMode, 1);   // array entry
//     FontBlock font = record.Get(fields::SetupLabelFonts, 0);  // one of the ten font blocks
//     int32_t height = record.Get<int32_t>("WindowHeight");     // by name; the type must match the field
//     record.Set(fields::MovementMode, 3);
// Texts are zero-terminated unless they fill their field; the MenuText fields hold at most 127 characters.
// PluginList is a raw byte stream (zero bytes included); read it with GetBytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace package {

inline constexpr size_t kSettingsRecordSize = 50280;

enum class FieldType {
    Byte,        // unsigned 8-bit flag or small value
    Int32,       // signed 32-bit little-endian
    Text,        // char[N]: zero-terminated unless full
    Int32Array,  // int32[N / 4]
    ByteArray,   // byte[N]
    Stream,      // raw bytes, read over the whole field
    FontBlocks,  // ten font blocks of 1044 bytes
    Filler,      // not read by the player
    Reserved,    // not read by the player
};

// X(Name, Offset, Size, Type) for fields; F(Offset, Size) for filler; R(Offset, Size) for reserved ranges.
#define PROJECTOR_SETTINGS_FIELDS(X, F, R)            \
    X(CustomSize, 0, 1, Byte)                         \
    X(UseLayeredWindow, 1, 1, Byte)                   \
    X(PlayOnStart, 2, 1, Byte)                        \
    X(LoopMovie, 3, 1, Byte)                          \
    X(WindowWidth, 4, 4, Int32)                       \
    X(WindowHeight, 8, 4, Int32)                      \
    X(DragWithMovie, 12, 1, Byte)                     \
    X(StayOnTop, 13, 1, Byte)                         \
    X(FullScreen, 14, 1, Byte)                        \
    X(Opaque, 15, 1, Byte)                            \
    X(MovementMode, 16, 4, Int32)                     \
    X(Title, 20, 1024, Text)                          \
    X(SetupCaption, 1044, 256, Text)                  \
    X(SetupMainText, 1300, 1024, Text)                \
    X(SetupLabelMouseInteraction, 2324, 128, Text)    \
    X(SetupLabelDisplayRight, 2452, 128, Text)        \
    X(SetupLabelMidiMute, 2580, 128, Text)            \
    X(SetupLabelSystemTrayIcon, 2708, 128, Text)      \
    X(SetupLabelKeyboardInteraction, 2836, 128, Text) \
    X(SetupLabelMute, 2964, 128, Text)                \
    X(SetupLabelDesktopIcon, 3092, 128, Text)         \
    X(SetupLabelAlwaysOnTop, 3220, 128, Text)         \
    X(SetupLabelWindowsStartup, 3348, 128, Text)      \
    X(CustomMenuItems, 3476, 1024, Text)              \
    X(BackgroundColor, 4500, 4, Int32)                \
    X(QualityByMode, 4504, 8, Int32Array)             \
    X(OfferPlayerInstall, 4512, 1, Byte)              \
    X(OfferPlayerDownload, 4513, 1, Byte)             \
    X(DragDespiteCapture, 4514, 1, Byte)              \
    F(4515, 1)                                        \
    X(FollowMouseSpeed, 4516, 4, Int32)               \
    X(OnTopOfWindowsSpeed, 4520, 4, Int32)            \
    X(BouncingSpeed, 4524, 4, Int32)                  \
    X(DesktopIconMode, 4528, 4, Int32)                \
    X(TrayIconMode, 4532, 4, Int32)                   \
    X(StartInTray, 4536, 4, Int32)                    \
    X(SoundMode, 4540, 4, Int32)                      \
    X(MidiMode, 4544, 4, Int32)                       \
    X(LoopAudio, 4548, 4, Int32)                      \
    X(AudioRepeatCount, 4552, 4, Int32)               \
    X(MouseInteractionMode, 4556, 4, Int32)           \
    X(StartupEntryAllowed, 4560, 4, Int32)            \
    X(KeyboardInteractionMode, 4564, 4, Int32)        \
    X(DisplayRightMode, 4568, 4, Int32)               \
    X(BlockSystemKeys, 4572, 4, Int32)                \
    X(BlockAltF4, 4576, 4, Int32)                     \
    X(KeepAtBottom, 4580, 4, Int32)                   \
    X(BlockPrintScreen, 4584, 4, Int32)               \
    X(BlockTaskSwitch, 4588, 4, Int32)                \
    X(MenuShowClose, 4592, 4, Int32)                  \
    X(MenuShowMinimize, 4596, 4, Int32)               \
    X(MenuShowMaximize, 4600, 4, Int32)               \
    X(WorkingFolderMode, 4604, 4, Int32)              \
    X(MenuShowSetup, 4608, 4, Int32)                  \
    X(FilterMessages, 4612, 4, Int32)                 \
    X(EscapeCloses, 4616, 4, Int32)                   \
    X(SingleInstance, 4620, 4, Int32)                 \
    X(ApplicationId, 4624, 1024, Text)                \
    X(HideCursor, 5648, 4, Int32)                     \
    X(HideTaskbarButton, 5652, 4, Int32)              \
    X(StartMaximized, 5656, 1, Byte)                  \
    F(5657, 3)                                        \
    X(KeepAspectRatio, 5660, 4, Int32)                \
    X(Resizable, 5664, 4, Int32)                      \
    X(AlwaysOnTopMode, 5668, 4, Int32)                \
    X(SizeInPercent, 5672, 4, Int32)                  \
    X(NoFrame, 5676, 4, Int32)                        \
    X(UseBorderScheme, 5680, 4, Int32)                \
    X(ShowMinButton, 5684, 1, Byte)                   \
    X(ShowMaxButton, 5685, 1, Byte)                   \
    X(ShowCloseButton, 5686, 1, Byte)                 \
    X(ShowCaptionLabel, 5687, 1, Byte)                \
    X(MaxButtonAnchors, 5688, 1, Byte)                \
    F(5689, 3)                                        \
    X(MinButtonAnchors, 5692, 1, Byte)                \
    F(5693, 3)                                        \
    X(CloseButtonAnchors, 5696, 1, Byte)              \
    F(5697, 3)                                        \
    X(MaxButtonLeft, 5700, 4, Int32)                  \
    X(MaxButtonTop, 5704, 4, Int32)                   \
    X(MinButtonLeft, 5708, 4, Int32)                  \
    X(MinButtonTop, 5712, 4, Int32)                   \
    X(CloseButtonLeft, 5716, 4, Int32)                \
    X(CloseButtonTop, 5720, 4, Int32)                 \
    X(IconSize, 5724, 4, Int32)                       \
    X(IconLeft, 5728, 4, Int32)                       \
    X(IconTop, 5732, 4, Int32)                        \
    X(SizingBorderWidth, 5736, 4, Int32)              \
    X(DesignWidth, 5740, 4, Int32)                    \
    X(DesignHeight, 5744, 4, Int32)                   \
    X(CaptionLeft, 5748, 4, Int32)                    \
    X(CaptionTop, 5752, 4, Int32)                     \
    X(CaptionAnchors, 5756, 1, Byte)                  \
    F(5757, 3)                                        \
    X(CaptionFontColor, 5760, 4, Int32)               \
    X(CaptionFontHeight, 5764, 4, Int32)              \
    X(CaptionFontName, 5768, 1024, Text)              \
    R(6792, 8)                                        \
    X(CaptionFontStyle, 6800, 1, Byte)                \
    F(6801, 3)                                        \
    X(CaptionFontCharset, 6804, 1, Byte)              \
    F(6805, 3)                                        \
    X(NoTitleBar, 6808, 4, Int32)                     \
    X(WindowLeft, 6812, 4, Int32)                     \
    X(WindowTop, 6816, 4, Int32)                      \
    X(MonitorMode, 6820, 4, Int32)                    \
    X(FullScreenPending, 6824, 4, Int32)              \
    X(MonitorNumber, 6828, 4, Int32)                  \
    X(VerticalPlacement, 6832, 4, Int32)              \
    X(HorizontalPlacement, 6836, 4, Int32)            \
    X(PasswordHash, 6840, 4, Int32)                   \
    X(DialogCaption, 6844, 1024, Text)                \
    R(7868, 2572)                                     \
    X(ShowProgress, 10440, 4, Int32)                  \
    X(ProgressText, 10444, 1024, Text)                \
    X(PasswordRequired, 11468, 4, Int32)              \
    X(PasswordPrompt, 11472, 1024, Text)              \
    X(WrongPasswordText, 12496, 1024, Text)           \
    X(SplashSeconds, 13520, 4, Int32)                 \
    X(SplashImage, 13524, 1024, Text)                 \
    X(BeforeShowCommand, 14548, 2048, Text)           \
    X(PluginList, 16596, 16384, Stream)               \
    X(BlockedIdCount, 32980, 4, Int32)                \
    X(BlockedIds, 32984, 200, Int32Array)             \
    X(KeyCommandCount, 33184, 4, Int32)               \
    X(KeyCommands, 33188, 200, Int32Array)            \
    X(FullScreenDisplayMode, 33388, 4, Int32)         \
    X(MenuTextClose, 33392, 128, Text)                \
    X(MenuTextSetup, 33520, 128, Text)                \
    X(MenuTextMinimize, 33648, 128, Text)             \
    X(MenuTextRestore, 33776, 128, Text)              \
    X(MenuTextMaximize, 33904, 128, Text)             \
    X(TrayMenuOnLeftClick, 34032, 1, Byte)            \
    X(MenuTextAlwaysOnTop, 34033, 128, Text)          \
    X(MenuTextSound, 34161, 128, Text)                \
    X(MenuTextMidi, 34289, 128, Text)                 \
    F(34417, 3)                                       \
    X(MenuShowAlwaysOnTop, 34420, 4, Int32)           \
    X(MenuShowSound, 34424, 4, Int32)                 \
    X(MenuShowMidi, 34428, 4, Int32)                  \
    X(MenuTextStartup, 34432, 128, Text)              \
    X(MenuShowStartup, 34560, 4, Int32)               \
    X(DefaultMouseInteraction, 34564, 1, Byte)        \
    X(DefaultKeyboardInteraction, 34565, 1, Byte)     \
    X(DefaultDisplayRight, 34566, 1, Byte)            \
    X(DefaultMute, 34567, 1, Byte)                    \
    X(DefaultAudioMute, 34568, 1, Byte)               \
    X(DefaultDesktopIcon, 34569, 1, Byte)             \
    X(DefaultSystemTrayIcon, 34570, 1, Byte)          \
    X(DefaultAlwaysOnTop, 34571, 1, Byte)             \
    X(DefaultWindowsStartup, 34572, 1, Byte)          \
    X(StoreDefaultPreferences, 34573, 1, Byte)        \
    X(RememberPlacement, 34574, 1, Byte)              \
    F(34575, 1)                                       \
    X(JoystickMode, 34576, 4, Int32)                  \
    X(DockTop, 34580, 4, Int32)                       \
    X(DockLeft, 34584, 4, Int32)                      \
    X(DockBottom, 34588, 4, Int32)                    \
    X(DockRight, 34592, 4, Int32)                     \
    X(DockSize, 34596, 4, Int32)                      \
    X(PlaceInWorkAreaOnTop, 34600, 1, Byte)           \
    X(DragWhenMaximized, 34601, 1, Byte)              \
    F(34602, 2)                                       \
    X(CreditsSeconds, 34604, 4, Int32)                \
    X(CreditsImage, 34608, 1024, Text)                \
    X(SetupLabelFonts, 35632, 10440, FontBlocks)      \
    X(SetupSeparatorColor, 46072, 4, Int32)           \
    X(SetupColor, 46076, 4, Int32)                    \
    X(SetupWidth, 46080, 4, Int32)                    \
    X(SetupHeight, 46084, 4, Int32)                   \
    X(InstallPrompt, 46088, 2048, Text)               \
    X(DownloadPrompt, 48136, 2048, Text)              \
    X(JoystickKeysA, 50184, 8, ByteArray)             \
    X(VersionText, 50192, 10, Text)                   \
    X(JoystickKeysB, 50202, 8, ByteArray)             \
    X(Joystick1Disabled, 50210, 1, Byte)              \
    X(Joystick2Disabled, 50211, 1, Byte)              \
    X(CloseOnDeactivate, 50212, 1, Byte)              \
    X(MinButtonTransparent, 50213, 1, Byte)           \
    X(MaxButtonTransparent, 50214, 1, Byte)           \
    X(CloseButtonTransparent, 50215, 1, Byte)         \
    X(MinButtonTransparentColor, 50216, 4, Int32)     \
    X(MaxButtonTransparentColor, 50220, 4, Int32)     \
    X(CloseButtonTransparentColor, 50224, 4, Int32)   \
    X(SwallowTab, 50228, 4, Int32)                    \
    X(PrimaryMonitor, 50232, 4, Int32)                \
    X(JoystickKeysC, 50236, 8, ByteArray)             \
    X(JoystickKeysD, 50244, 12, ByteArray)            \
    X(JoystickKeysE, 50256, 8, ByteArray)             \
    X(TitleBarMinimizeBox, 50264, 1, Byte)            \
    X(TitleBarMaximizeBox, 50265, 1, Byte)            \
    X(JoystickKeysF, 50266, 4, ByteArray)             \
    F(50270, 2)                                       \
    X(RedrawMode, 50272, 4, Int32)                    \
    X(RightButtonAsLeft, 50276, 1, Byte)              \
    F(50277, 3)

struct FieldInfo {
    std::string_view name;  // empty for filler and reserved ranges
    uint32_t offset;
    uint32_t size;
    FieldType type;
};

#define PROJECTOR_FIELD_INFO(name, offset, size, type) {#name, offset, size, FieldType::type},
#define PROJECTOR_FILLER_INFO(offset, size) {"", offset, size, FieldType::Filler},
#define PROJECTOR_RESERVED_INFO(offset, size) {"", offset, size, FieldType::Reserved},
inline constexpr FieldInfo kSettingsFields[] = {
    PROJECTOR_SETTINGS_FIELDS(PROJECTOR_FIELD_INFO, PROJECTOR_FILLER_INFO, PROJECTOR_RESERVED_INFO)};
#undef PROJECTOR_FIELD_INFO
#undef PROJECTOR_FILLER_INFO
#undef PROJECTOR_RESERVED_INFO

// Every byte of the record belongs to exactly one row, in offset order, and each row's size suits its type.
consteval bool SettingsTableCoversRecord() {
    uint32_t next = 0;
    for (const FieldInfo& f : kSettingsFields) {
        if (f.offset != next || f.size == 0) {
            return false;
        }
        if ((f.type == FieldType::Byte && f.size != 1) || (f.type == FieldType::Int32 && f.size != 4) ||
            (f.type == FieldType::Int32Array && f.size % 4 != 0) ||
            (f.type == FieldType::FontBlocks && f.size != 10440)) {
            return false;
        }
        next += f.size;
    }
    return next == kSettingsRecordSize;
}
static_assert(SettingsTableCoversRecord(), "the settings field table must cover 50280 bytes without gaps or overlaps");

// A typed handle of one field.
template <FieldType T>
struct Field {
    uint32_t offset;
    uint32_t size;
};

namespace fields {
#define PROJECTOR_FIELD_HANDLE(name, offset, size, type) inline constexpr Field<FieldType::type> name{offset, size};
#define PROJECTOR_IGNORE_RANGE(offset, size)
PROJECTOR_SETTINGS_FIELDS(PROJECTOR_FIELD_HANDLE, PROJECTOR_IGNORE_RANGE, PROJECTOR_IGNORE_RANGE)
#undef PROJECTOR_FIELD_HANDLE
#undef PROJECTOR_IGNORE_RANGE
}  // namespace fields

// One of the ten font blocks of SetupLabelFonts.
struct FontBlock {
    int32_t color = 0;
    int32_t height = 0;
    std::string name;
    uint8_t pitch = 0;  // 0 default, 1 variable, 2 fixed
    int32_t size = 0;   // points
    uint8_t style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
};
inline constexpr size_t kFontBlockSize = 1044;
inline constexpr size_t kFontBlockCount = 10;
inline constexpr size_t kFontNameSize = 1024;
// The preferences dialog labels the blocks belong to, in record order.
inline constexpr std::array<std::string_view, kFontBlockCount> kFontBlockLabels = {
    "lbMouseInteraction",    "lbDisplayRight", "lbMidiMute",     "lbSystemTray_Icon", "lbWindows_Startup",
    "lbKeyboardInteraction", "lbMute",         "lbDesktop_Icon", "lbAlwaysOnTop",     "lbMainText"};

// The fixed colour value that makes the player keep the movie's own background colour.
inline constexpr int32_t kMovieBackgroundColor = 0x1FFFFFFF;

class SettingsRecord {
public:
    SettingsRecord() { bytes_.fill(0); }
    // A shorter item is padded with zeros; bytes beyond the record are ignored.
    static SettingsRecord FromBytes(std::span<const uint8_t> bytes);

    std::span<const uint8_t, kSettingsRecordSize> Bytes() const { return bytes_; }
    std::span<uint8_t, kSettingsRecordSize> Bytes() { return bytes_; }

    uint8_t Get(Field<FieldType::Byte> f) const { return bytes_[f.offset]; }
    int32_t Get(Field<FieldType::Int32> f) const;
    std::string Get(Field<FieldType::Text> f) const;
    int32_t Get(Field<FieldType::Int32Array> f, size_t index) const;
    uint8_t Get(Field<FieldType::ByteArray> f, size_t index) const;
    FontBlock Get(Field<FieldType::FontBlocks> f, size_t index) const;
    std::span<const uint8_t> Get(Field<FieldType::Stream> f) const { return Bytes().subspan(f.offset, f.size); }

    void Set(Field<FieldType::Byte> f, uint8_t value) { bytes_[f.offset] = value; }
    void Set(Field<FieldType::Int32> f, int32_t value);
    // Throws std::length_error when the text does not fit (see MaxTextLength).
    void Set(Field<FieldType::Text> f, std::string_view text);
    void Set(Field<FieldType::Int32Array> f, size_t index, int32_t value);
    void Set(Field<FieldType::ByteArray> f, size_t index, uint8_t value);
    void Set(Field<FieldType::FontBlocks> f, size_t index, const FontBlock& font);
    // Throws std::length_error when the bytes are longer than the field; the rest is zero-filled.
    void Set(Field<FieldType::Stream> f, std::span<const uint8_t> bytes);

    // By name. T is uint8_t for Byte fields, int32_t for Int32 fields and std::string for Text fields;
    // anything else (or an unknown name) throws std::invalid_argument.
    template <typename T>
    T Get(std::string_view name) const;
    template <typename T>
    void Set(std::string_view name, const T& value);
    // Any Byte or Int32 field as a number; array entries with index.
    int64_t GetNumber(std::string_view name, size_t index = 0) const;
    void SetNumber(std::string_view name, int64_t value, size_t index = 0);  // throws std::out_of_range
    std::span<const uint8_t> GetBytes(std::string_view name) const;          // the field's raw bytes

    // Null when no field has that name (filler and reserved ranges have none).
    static const FieldInfo* Find(std::string_view name);
    // The longest text a Text field holds: its size, or 127 for the MenuText fields.
    static size_t MaxTextLength(const FieldInfo& field);
    static size_t ElementCount(const FieldInfo& field);  // entries of an array field, 1 otherwise

private:
    static std::string ReadText(const uint8_t* p, size_t size);
    std::array<uint8_t, kSettingsRecordSize> bytes_;
};

template <>
uint8_t SettingsRecord::Get<uint8_t>(std::string_view name) const;
template <>
int32_t SettingsRecord::Get<int32_t>(std::string_view name) const;
template <>
std::string SettingsRecord::Get<std::string>(std::string_view name) const;
template <>
void SettingsRecord::Set<uint8_t>(std::string_view name, const uint8_t& value);
template <>
void SettingsRecord::Set<int32_t>(std::string_view name, const int32_t& value);
template <>
void SettingsRecord::Set<std::string>(std::string_view name, const std::string& value);

}  // namespace package
