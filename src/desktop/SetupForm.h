// The preferences dialog TSetupFrm: the author's main text and icon, one check box with a word-wrapped label per
// preference the author left to the user, and a strip with the version. Not modal; it frees itself when closed.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "desktop/SetupLayout.h"
#include "forms/Form.h"
#include "package/SettingsRecord.h"
#include "player/Preferences.h"
#include "win/UniqueHandle.h"

namespace desktop {

inline constexpr char kSetupFormClass[] = "TSetupFrm";
// Control ids: the boxes are kFirstBoxId + their index in the dialog's order, the labels kFirstLabelId + index.
inline constexpr int kFirstBoxId = 1000;
inline constexpr int kFirstLabelId = 1100;
inline constexpr int kMainTextId = 1200;
inline constexpr int kVersionLabelId = 1201;

// The check boxes' names in the dialog's order (the preferences' order).
extern const std::array<const char*, kSetupBoxCount> kSetupBoxNames;

class TSetupFrm : public forms::Form {
public:
    // `onClosed` runs when the user closes the dialog (not when it is destroyed by the program), with the states of
    // the boxes and whether any was toggled.
    using ClosedHandler = std::function<void(const player::PreferenceValues& checked, bool changed)>;
    TSetupFrm(const package::SettingsRecord& record, HWND owner, bool stayOnTop, ClosedHandler onClosed);
    ~TSetupFrm() override;

    void Create();
    void Show() override;
    bool Changed() const { return changed_; }
    player::PreferenceValues Checked() const;
    HWND Box(int index) const { return boxes_[index]; }

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    forms::Handled OnClose() override;

private:
    void LayOut();
    void Toggled(int index, bool fromLabel);
    HFONT FontFor(int labelIndex) const;
    int MeasureText(int index, int width) const;

    const package::SettingsRecord& record_;
    HWND owner_;
    bool stayOnTop_;
    ClosedHandler onClosed_;
    std::array<HWND, kSetupBoxCount> boxes_{};
    std::array<HWND, kSetupBoxCount> labels_{};
    std::array<bool, kSetupBoxCount> visible_{};
    HWND icon_ = nullptr;
    HWND mainText_ = nullptr;
    HWND separator_ = nullptr;
    HWND infoPanel_ = nullptr;
    HWND versionLabel_ = nullptr;
    std::array<win::UniqueFont, 10> fonts_;
    std::array<COLORREF, 10> fontColors_{};
    win::UniqueBrush background_;
    win::UniqueBrush separatorBrush_;
    win::UniqueBrush infoBrush_;
    bool changed_ = false;
    bool layingOut_ = false;
    bool closing_ = false;
    int minClientHeight_ = 10;
    int minClientWidth_ = 338;
};

}  // namespace desktop
