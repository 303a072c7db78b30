// The extraction progress window: a red message, the same message in the default colour on a panel whose width
// follows the current item, and a bar for the whole package.
#pragma once

#include <string>

#include "forms/Form.h"

namespace forms {

class TfrmProgress : public Form {
public:
    static constexpr int kLabelLeft = 8;
    static constexpr int kDefaultBarWidth = 250;

    TfrmProgress();
    ~TfrmProgress() override;

    // Makes the window (hidden) with its controls.
    void CreateForm(const std::string& caption);

    // Both labels get the text; the working width becomes the wider of label and bar; the bar restarts at 0.
    void SetMessage(const std::string& text);
    void SetOverallPercent(int percent);
    void SetItemPercent(int percent);
    // Centres the window on the rectangle and shows it.
    void ShowCentered(const RECT& area);

    bool Cancelled() const noexcept { return cancelled_; }
    int WorkingWidth() const noexcept { return workingWidth_; }
    HWND MessageLabel1() const noexcept { return label1_; }
    HWND MessageLabel2() const noexcept { return label2_; }
    HWND TrickPanel() const noexcept { return panel_; }
    HWND ProgressBar1() const noexcept { return bar_; }

protected:
    Handled OnCtlColorStatic(HDC dc, HWND control) override;
    void DoClose() override;

private:
    int TextWidth(const std::string& text) const;
    void Layout();

    HWND label1_ = nullptr;
    HWND label2_ = nullptr;
    HWND panel_ = nullptr;
    HWND bar_ = nullptr;
    HFONT font_ = nullptr;
    int labelWidth_ = 0;
    int labelHeight_ = 16;
    int barWidth_ = kDefaultBarWidth;
    int workingWidth_ = kDefaultBarWidth;
    bool cancelled_ = false;
};

}  // namespace forms
