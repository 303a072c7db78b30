// The skinned edge on a real form under Wine: hit tests answered by the component, the skin drawn by the form's
// erase and paint, the window region cut by the transparent colour, border scheme loading, and unhooking.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/Form.h"
#include "skin/XovFormEdge.h"
#include "win/ScopeGuards.h"
#include "win/UniqueHandle.h"

namespace {

using skin::Image;
using skin::TXovFormEdge;

// The form's position and size on the screen; test points are relative to the form's top-left, and
// HitAt and the screen check add kLeft and kTop to reach screen coordinates.
constexpr int kLeft = 40;
constexpr int kTop = 30;
constexpr int kWidth = 200;
constexpr int kHeight = 150;

// DIB colours (blue in the lowest byte).
constexpr uint32_t kRed = 0xFF0000;
// Colours are written as 0xRRGGBB, the layout of a 32-bit DIB pixel, so Dib::At results compare to
// them directly; GDI COLORREF values hold the bytes the other way round and are swapped before
// comparing.
constexpr uint32_t kDarkRed = 0x800000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kDarkBlue = 0x000080;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kCyan = 0x00FFFF;
constexpr uint32_t kGray = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;

class PlainForm : public forms::Form {
public:
    // Places the window at the constants so that a point given relative to the form maps to a
    // screen point by adding kLeft and kTop.
    void Make(const char* className) {
        forms::WindowParams params = DefaultParams(className);
        params.x = kLeft;
        params.y = kTop;
        params.width = kWidth;
        params.height = kHeight;
        CreateHandle(params);
    }
};

// A picture whose left `split` columns have one colour and the rest another; pixels with x + y < `cut` are
// black (the transparent colour by default).
Image TwoTone(int w, int h, int split, uint32_t left, uint32_t right, int cut = 0) {
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The cut test comes first, so a cut pixel is 0 even in the right-hand part; with cut
            // 4, (3, 0) and (0, 3) are 0 (sum 3) while (4, 0) and (2, 2) keep their colour (sum
            // 4), as the shape test expects.
            img.At(x, y) = x + y < cut ? 0 : x < split ? left : right;
        }
    }
    return img;
}

// Each part has its own colours, so a pixel tells which part drew it. The sizes fix the layout
// checked below: top corners 10 x 8, bottom corners 12 x 6, side edge 7 wide, top band 8 high and
// bottom band 6 high, so on the 200 x 150 form the inner area is (7, 8)-(193, 144). cornerCut
// blacks out the top-left triangle of the top corner.
skin::EdgePictures Frame(int cornerCut = 0) {
    skin::EdgePictures p;
    p.background = Image(4, 3, kGray);
    p.cornerTop = TwoTone(10, 8, 5, kRed, kDarkRed, cornerCut);
    p.cornerBottom = TwoTone(12, 6, 6, kBlue, kDarkBlue);
    p.edgeTop = Image(4, 8, kGreen);
    p.edgeBottom = Image(5, 6, kYellow);
    p.edgeSide = TwoTone(7, 4, 4, kMagenta, kCyan);
    return p;
}

// A 32-bit top-down picture with a memory context to draw into.
class Dib {
public:
    // A negative biHeight makes the section top-down, so bits_[y * width + x] is pixel (x, y);
    // filling with 0x11 bytes makes any pixel left alone read as 0x111111, which the plain-erase
    // check relies on.
    Dib(int w, int h) : width_(w) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bitmap_.Reset(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0));
        dc_.Reset(CreateCompatibleDC(nullptr));
        old_ = SelectObject(dc_.Get(), bitmap_.Get());
        std::memset(bits_, 0x11, static_cast<size_t>(w) * h * 4);
    }
    // Selects the bitmap out again before the members go; dc_ is declared after bitmap_ and so is
    // destroyed first.
    ~Dib() { SelectObject(dc_.Get(), old_); }
    HDC Dc() const { return dc_.Get(); }
    uint32_t At(int x, int y) const {
        // GdiFlush makes batched GDI drawing reach the bits before they are read; the top byte is
        // masked off so only the colour is compared.
        GdiFlush();
        return bits_[y * width_ + x] & 0xFFFFFF;
    }

private:
    int width_;
    uint32_t* bits_ = nullptr;
    win::UniqueBitmap bitmap_;
    win::UniqueDc dc_;
    HGDIOBJ old_ = nullptr;
};

// Sends WM_NCHITTEST synchronously through whatever window procedure the form has at the moment,
// with the point packed as screen coordinates.
LRESULT HitAt(HWND hwnd, int x, int y) {
    return SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(kLeft + x, kTop + y));
}

// What the skin looks like at a client point of the 200 x 150 form.
struct Expected {
    int x;
    int y;
    uint32_t colour;
    const char* what;
};
// Points sit on either side of part boundaries. Right-hand parts are mirrored, so their colours
// swap sides: the top-right corner spans x 190..199 and its dark half is at x 190. Edges are
// tiled: the 4-high side edge repeats from y 8 down to 143, just above the 6-high bottom corner
// starting at y 144.
const Expected kSkinPixels[] = {
    {0, 0, kRed, "top-left corner, left half"},
    {9, 7, kDarkRed, "top-left corner, right half"},
    {190, 0, kDarkRed, "top-right corner is mirrored"},
    {199, 7, kRed, "top-right corner is mirrored"},
    {10, 0, kGreen, "top edge"},
    {189, 7, kGreen, "top edge tiled to the right corner"},
    {0, 8, kMagenta, "left edge"},
    {6, 143, kCyan, "left edge tiled down"},
    {193, 8, kCyan, "right edge is mirrored"},
    {199, 143, kMagenta, "right edge is mirrored"},
    {0, 144, kBlue, "bottom-left corner"},
    {11, 149, kDarkBlue, "bottom-left corner, right half"},
    {188, 149, kDarkBlue, "bottom-right corner is mirrored"},
    {199, 144, kBlue, "bottom-right corner is mirrored"},
    {12, 146, kYellow, "bottom edge"},
    {187, 149, kYellow, "bottom edge"},
    {7, 8, kGray, "background"},
    {100, 75, kGray, "background"},
    {192, 143, kGray, "background"},
};

// Each test gets a fresh form window created before its body runs.
class FormEdge : public testing::Test {
protected:
    void SetUp() override {
        form.Make("SkinTestForm");
        ASSERT_TRUE(form.HandleAllocated());
    }
    HWND Hwnd() const { return form.Handle(); }

    PlainForm form;
};

TEST_F(FormEdge, ErasingAndPaintingTheFormDrawTheSkin) {
    // Constructing the component on the form and loading pictures hooks it; the other arguments
    // are the transparent colour, its tolerance, and whether to cut the window region.
    TXovFormEdge edge(&form);
    edge.LoadScheme(Frame(), 0, 0, false);
    ASSERT_TRUE(edge.Hooked());
    {
        Dib dib(kWidth, kHeight);
        // Returning 1 from WM_ERASEBKGND reports the background as erased; the skin is drawn into
        // the passed context at form coordinates.
        EXPECT_EQ(SendMessageA(Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dib.Dc()), 0), 1);
        for (const Expected& e : kSkinPixels) {
            EXPECT_EQ(dib.At(e.x, e.y), e.colour) << e.what << " at (" << e.x << ", " << e.y << ")";
        }
    }
    {
        // The form's painting step draws the skin first, then what the form had installed before.
        std::vector<std::string> order;
        // The step is replaced while the component is active and then the component is switched
        // off and on, after which one paint calls the replaced step exactly once while the skin is
        // in the picture too.
        skin::ReplaceFormPaintStep(form, [&](HDC) { order.push_back("form"); });
        edge.SetActive(false);
        edge.SetActive(true);
        Dib dib(kWidth, kHeight);
        skin::PaintFormWindow(form, dib.Dc());
        EXPECT_EQ(order, std::vector<std::string>{"form"});
        EXPECT_EQ(dib.At(0, 0), kRed);
        EXPECT_EQ(dib.At(100, 75), kGray);
        // A second component on the same form does not paint in that step.
        TXovFormEdge second(&form);
        skin::EdgePictures other = Frame();
        other.cornerTop = Image(10, 8, kWhite);
        second.LoadScheme(other, 0, 0, false);
        ASSERT_TRUE(second.Hooked());
        // If the second component painted, pixel (0, 0) would be white from its corner; it stays
        // red from the first.
        Dib again(kWidth, kHeight);
        skin::PaintFormWindow(form, again.Dc());
        EXPECT_EQ(again.At(0, 0), kRed);
    }

    // On the screen: a shown form paints its skin through the system's erase.
    ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
    // Invalidating with erase and then calling UpdateWindow makes the system send the erase and
    // paint now, before the screen is read.
    InvalidateRect(Hwnd(), nullptr, TRUE);
    UpdateWindow(Hwnd());
    GdiFlush();
    win::WindowDc screen(nullptr);
    for (const Expected& e : kSkinPixels) {
        const COLORREF c = GetPixel(screen.Get(), kLeft + e.x, kTop + e.y);
        // GetPixel returns a COLORREF with red in the low byte; the bytes are swapped into the
        // 0xRRGGBB layout of the constants.
        const uint32_t dibColour = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        EXPECT_EQ(dibColour, e.colour) << "screen: " << e.what;
    }
}

TEST_F(FormEdge, WithoutABackgroundPictureTheShapeEraseFillsTheFormColour) {
    TXovFormEdge edge(&form);
    skin::EdgePictures p = Frame();
    p.background = Image();
    edge.FormColor = 0x00336699;  // a colour value: red $99, green $66, blue $33
    edge.LoadScheme(p, 0, 0, false);
    Dib dib(kWidth, kHeight);
    // kShapeEraseMark in lParam marks this erase as the shape erase, which fills the inside with
    // FormColor when there is no background picture.
    SendMessageA(Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dib.Dc()), skin::kShapeEraseMark);
    EXPECT_EQ(dib.At(100, 75), 0x996633u);
    EXPECT_EQ(dib.At(0, 0), kRed);
    // A real erase leaves the inside to the form's own erase (its class brush), not to the solid fill.
    Dib erased(kWidth, kHeight);
    SendMessageA(Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.Dc()), 0);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The class brush fills the inside here, checked as the button-face colour after the same byte
    // swap as the screen reads.
    EXPECT_EQ(erased.At(100, 75), (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF));
    EXPECT_EQ(erased.At(199, 149), kBlue);
    // Without the background part the inside is not touched at all.
    edge.SetDrawBackground(false);
    Dib plain(kWidth, kHeight);
    SendMessageA(Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(plain.Dc()), 0);
    // 0x111111 is the Dib's initial fill, so nothing was written inside, while the corner at (199,
    // 149) is still drawn.
    EXPECT_EQ(plain.At(100, 75), 0x111111u);
    EXPECT_EQ(plain.At(199, 149), kBlue);
}

TEST_F(FormEdge, HitTestsComeFromTheComponent) {
    TXovFormEdge edge(&form);
    // The sizing width is 5, but the corner zone reaches further: CornerSize is 40, so (3, 30) and
    // (30, 3) both fall in the top-left corner while (60, 3) is only top edge.
    edge.SetSizingWidth(5);
    edge.LoadScheme(Frame(), 0, 0, false);
    ASSERT_TRUE(edge.Hooked());
    EXPECT_EQ(edge.CornerSize(), 40);
    EXPECT_EQ(HitAt(Hwnd(), 3, 30), HTTOPLEFT);
    EXPECT_EQ(HitAt(Hwnd(), 30, 3), HTTOPLEFT);
    EXPECT_EQ(HitAt(Hwnd(), 60, 3), HTTOP);
    EXPECT_EQ(HitAt(Hwnd(), 198, 100), HTRIGHT);
    EXPECT_EQ(HitAt(Hwnd(), 199, 149), HTBOTTOMRIGHT);
    EXPECT_EQ(HitAt(Hwnd(), 100, 6), HTCAPTION) << "caption band: the top edge picture's height";
    // A client point drags the form unless a control lies there or the query refuses.
    EXPECT_EQ(HitAt(Hwnd(), 100, 75), HTCAPTION);
    int marker = 0;
    // The query reports a control at x 90..109, y 2..79 and ignores enabledOnly, so the control
    // counts as enabled.
    edge.ControlAt = [&](POINT pt, bool enabledOnly) -> const void* {
        return pt.x >= 90 && pt.x < 110 && pt.y >= 2 && pt.y < 80 ? &marker : nullptr;
    };
    EXPECT_EQ(HitAt(Hwnd(), 100, 75), HTCLIENT);
    EXPECT_EQ(HitAt(Hwnd(), 100, 6), HTCLIENT) << "an enabled control in the caption band";
    std::vector<const void*> asked;
    // The query is asked for each point that would drag, with the control found there or the form
    // itself when there is none; allow then picks HTCAPTION or HTCLIENT, so (100, 75) drags and
    // (150, 75) does not.
    edge.OnDragQuery = [&](TXovFormEdge& sender, const void* control, bool& allow) {
        EXPECT_EQ(&sender, &edge);
        asked.push_back(control);
        allow = control == &marker;
    };
    EXPECT_EQ(HitAt(Hwnd(), 100, 75), HTCAPTION);
    EXPECT_EQ(HitAt(Hwnd(), 150, 75), HTCLIENT);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], &marker);
    EXPECT_EQ(asked[1], static_cast<const void*>(&form));
    // With dragging off, the client point answers HTCLIENT without asking the query, so asked
    // stays at 2 entries.
    edge.SetWindowDragging(false);
    EXPECT_EQ(HitAt(Hwnd(), 100, 75), HTCLIENT);
    EXPECT_EQ(asked.size(), 2u);
    // A disabled control leaves the caption band to the caption but still keeps a client press from dragging.
    edge.SetWindowDragging(true);
    edge.OnDragQuery = nullptr;
    // This query finds the control only when disabled controls are included; with enabledOnly true
    // it returns nullptr.
    edge.ControlAt = [&](POINT pt, bool enabledOnly) -> const void* {
        return !enabledOnly && pt.x >= 90 && pt.x < 110 ? &marker : nullptr;
    };
    // In the caption band only enabled controls are looked for, so the band stays caption; in the
    // client area disabled ones count too, which keeps x 100 from dragging but not x 150.
    EXPECT_EQ(HitAt(Hwnd(), 100, 6), HTCAPTION);
    EXPECT_EQ(HitAt(Hwnd(), 100, 75), HTCLIENT);
    EXPECT_EQ(HitAt(Hwnd(), 150, 75), HTCAPTION);

    // Maximized, the sizing band answers "client" (left as it is without dragging); the caption band stays.
    edge.SetWindowDragging(false);
    ShowWindow(Hwnd(), SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(Hwnd()));
    RECT r{};
    GetWindowRect(Hwnd(), &r);
    // Maximizing moves the window, so points are taken relative to its new top-left instead of
    // kLeft and kTop.
    auto hitMax = [&](int x, int y) {
        return SendMessageA(Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y));
    };
    EXPECT_EQ(hitMax(3, 30), HTCLIENT);
    EXPECT_EQ(hitMax(60, 3), HTCLIENT);
    EXPECT_EQ(hitMax(150, 6), HTCAPTION);
    // HitTest takes form-relative coordinates directly; while maximized the bottom-right corner
    // pixel answers HTCLIENT.
    EXPECT_EQ(edge.HitTest(r.right - r.left - 1, r.bottom - r.top - 1), HTCLIENT);
}

TEST_F(FormEdge, TheShapeFollowsTheTransparentColour) {
    TXovFormEdge edge(&form);
    // Frame(4) cuts the top-left triangle of the top corner to the transparent colour 0, and true
    // asks for a window region of the kept pixels.
    edge.LoadScheme(Frame(4), 0, 0, true);
    ASSERT_TRUE(edge.Hooked());
    win::UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn copies the window region into rgn and returns ERROR when the window has none,
    // which the last check relies on.
    ASSERT_NE(GetWindowRgn(Hwnd(), rgn.Get()), ERROR);
    EXPECT_FALSE(PtInRegion(rgn.Get(), 0, 0));
    EXPECT_FALSE(PtInRegion(rgn.Get(), 3, 0));
    EXPECT_FALSE(PtInRegion(rgn.Get(), 0, 3));
    EXPECT_TRUE(PtInRegion(rgn.Get(), 4, 0));
    EXPECT_TRUE(PtInRegion(rgn.Get(), 2, 2));
    EXPECT_FALSE(PtInRegion(rgn.Get(), 199, 0)) << "the mirrored corner is cut too";
    EXPECT_TRUE(PtInRegion(rgn.Get(), 195, 0));
    EXPECT_TRUE(PtInRegion(rgn.Get(), 100, 75));
    EXPECT_TRUE(PtInRegion(rgn.Get(), 199, 149));

    // A tolerance of 16 per channel cuts colours up to 8 away; a checkered background gives thousands of
    // rectangles, more than one batch.
    skin::EdgePictures p = Frame();
    // A 2 x 2 checkerboard tiled over the 186 x 136 inside: each row alternates cut and kept
    // pixels, giving 93 separate one-pixel runs per row.
    p.background = Image(2, 2, 0x080808);
    p.background.At(1, 0) = kWhite;
    p.background.At(0, 1) = kWhite;
    p.cornerTop.At(0, 0) = 0x090909;
    edge.LoadScheme(p, 0, 0x101010, true);
    ASSERT_NE(GetWindowRgn(Hwnd(), rgn.Get()), ERROR);
    // The background starts at (7, 8): its dark pixels are where x + y is odd.
    EXPECT_FALSE(PtInRegion(rgn.Get(), 7, 8));
    EXPECT_TRUE(PtInRegion(rgn.Get(), 8, 8));
    EXPECT_FALSE(PtInRegion(rgn.Get(), 8, 9));
    EXPECT_FALSE(PtInRegion(rgn.Get(), 100, 101));
    EXPECT_TRUE(PtInRegion(rgn.Get(), 101, 101));
    EXPECT_TRUE(PtInRegion(rgn.Get(), 0, 0)) << "9 above in each channel stays";
    // GetRegionData with a zero size returns the bytes needed; the second call fills the buffer
    // and returns the same count, and nCount is the number of rectangles in the region.
    const DWORD bytes = GetRegionData(rgn.Get(), 0, nullptr);
    std::vector<uint8_t> data(bytes);
    ASSERT_EQ(GetRegionData(rgn.Get(), bytes, reinterpret_cast<RGNDATA*>(data.data())), bytes);
    EXPECT_GT(reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount, 4000u);

    // Turning the skin off removes the shape.
    edge.SetActive(false);
    EXPECT_EQ(GetWindowRgn(Hwnd(), rgn.Get()), ERROR);
}

// Counts WM_NCHITTEST messages and passes every message on to the procedure it replaced;
// target<RecordingProc>() finds it only while it is the form's outermost procedure.
struct RecordingProc {
    forms::WindowProcedure previous;
    int* seen;
    LRESULT operator()(UINT message, WPARAM w, LPARAM l) const {
        if (message == WM_NCHITTEST) {
            ++*seen;
        }
        return previous(message, w, l);
    }
};

TEST_F(FormEdge, UnhookingGivesBackThePreviousProcedure) {
    int seen = 0;
    // The recorder is installed before the component, so hooking puts the component in front of
    // it.
    RecordingProc recorder{form.WindowProc(), &seen};
    form.ReplaceWindowProc(recorder);
    TXovFormEdge edge(&form);
    edge.SetSizingWidth(5);
    edge.LoadScheme(Frame(), 0, 0, false);
    ASSERT_TRUE(edge.Hooked());
    EXPECT_EQ(form.WindowProc().target<RecordingProc>(), nullptr);
    EXPECT_EQ(HitAt(Hwnd(), 3, 30), HTTOPLEFT);
    EXPECT_EQ(seen, 0) << "a band point is answered by the component alone";
    EXPECT_EQ(HitAt(Hwnd(), 100, 75), HTCAPTION);
    EXPECT_EQ(seen, 1) << "a client point is passed on first";

    edge.SetActive(false);
    EXPECT_FALSE(edge.Hooked());
    EXPECT_NE(form.WindowProc().target<RecordingProc>(), nullptr);
    // Unhooked, both points go through the recorder to the form's own answer, HTCLIENT, raising
    // seen from 1 to 3.
    EXPECT_EQ(HitAt(Hwnd(), 3, 30), HTCLIENT);
    EXPECT_EQ(HitAt(Hwnd(), 100, 75), HTCLIENT);
    EXPECT_EQ(seen, 3);
    RECT inner{};
    // GetInnerRect still answers while unhooked, giving the whole client area.
    edge.GetInnerRect(inner);
    EXPECT_EQ(inner.right, kWidth) << "without the skin the whole client area is inside";

    // A procedure installed on top of the component survives its unhooking and still reaches the form.
    edge.SetActive(true);
    RECT framed{};
    edge.GetInnerRect(framed);
    EXPECT_EQ(framed.left, 7);
    EXPECT_EQ(framed.top, 8);
    EXPECT_EQ(framed.right, kWidth - 7);
    EXPECT_EQ(framed.bottom, kHeight - 6);
    int onTop = 0;
    // A second recorder now wraps the component's procedure; Unhook has to take the component out
    // from beneath it, because the check below expects a RecordingProc to remain outermost.
    RecordingProc top{form.WindowProc(), &onTop};
    form.ReplaceWindowProc(top);
    edge.Unhook();
    EXPECT_NE(form.WindowProc().target<RecordingProc>(), nullptr);
    // The one hit test passes through both recorders and reaches the form: onTop becomes 1 and
    // seen 4.
    EXPECT_EQ(HitAt(Hwnd(), 3, 30), HTCLIENT);
    EXPECT_EQ(onTop, 1);
    EXPECT_EQ(seen, 4);
}

TEST_F(FormEdge, PicturesThatDoNotFitLeaveTheFormUnskinned) {
    TXovFormEdge edge(&form);
    skin::EdgePictures p = Frame();
    // A 7-high top edge against the 8-high top corner is the mismatch here; LoadScheme then leaves
    // the form unhooked and sets no region although a region was asked for.
    p.edgeTop = Image(4, 7, kGreen);
    edge.SetSizingWidth(5);
    edge.LoadScheme(p, 0, 0, true);
    EXPECT_FALSE(edge.Hooked());
    EXPECT_EQ(HitAt(Hwnd(), 3, 30), HTCLIENT);
    win::UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRgn(Hwnd(), rgn.Get()), ERROR);
    // Fixing the picture skins the form at once.
    edge.SetEdgeTop(Image(4, 8, kGreen));
    EXPECT_TRUE(edge.Hooked());
    EXPECT_EQ(HitAt(Hwnd(), 3, 30), HTTOPLEFT);
}

TEST_F(FormEdge, ResizingRebuildsThePieces) {
    TXovFormEdge edge(&form);
    edge.LoadScheme(Frame(), 0, 0, false);
    // After resizing to 300 x 100 the inner rectangle and the right-hand parts follow the new
    // size.
    SetWindowPos(Hwnd(), nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT inner{};
    edge.GetInnerRect(inner);
    EXPECT_EQ(inner.right, 300 - 7);
    EXPECT_EQ(inner.bottom, 100 - 6);
    Dib dib(300, 100);
    SendMessageA(Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dib.Dc()), 0);
    // In column 299: the mirrored top corner is red at y 0; at y 93 the side edge shows row 1 of
    // its 4-high tile and, mirrored, its left magenta column; the mirrored bottom corner, starting
    // at y 94, is blue at y 99.
    EXPECT_EQ(dib.At(299, 0), kRed);
    EXPECT_EQ(dib.At(299, 93), kMagenta);
    EXPECT_EQ(dib.At(299, 99), kBlue);
}

// A 24-bit bitmap file of one colour (DIB colour), rows padded to 4 bytes.
std::vector<uint8_t> BitmapFile(int w, int h, uint32_t colour) {
    // Each row of 24-bit pixels is padded to a multiple of 4 bytes: width 3 gives 9 bytes stored
    // as 12, width 10 gives 30 stored as 32.
    const int stride = (w * 3 + 3) / 4 * 4;
    // 54 bytes are the 14-byte file header and the 40-byte info header.
    std::vector<uint8_t> f(54 + stride * h);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B';
    f[1] = 'M';
    // Header fields at offsets 2 file size, 10 pixel offset, 14 info size, 18 width, 22 height
    // (positive, so rows run bottom-up), 26 planes and 28 bits per pixel; compression and the rest
    // stay zero.
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &f[54 + y * stride + x * 3];
            // Pixels are stored blue, green, red, so a 0xRRGGBB colour is written low byte first.
            p[0] = colour & 0xFF;
            p[1] = colour >> 8 & 0xFF;
            p[2] = colour >> 16 & 0xFF;
        }
    }
    return f;
}

// Writes a little-endian length and then the data; a wrapped block puts a zero and kind 1 before
// the data, and its length counts those 8 bytes too.
void PutBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, bool wrapped) {
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    put32(static_cast<uint32_t>(data.size() + (wrapped ? 8 : 0)));
    if (wrapped) {
        put32(0);
        put32(1);
    }
    out.insert(out.end(), data.begin(), data.end());
}

TEST_F(FormEdge, LoadSchemeReadsTheBlockAndKeepsWhatCameBeforeAnError) {
    // The first four bytes are the scheme's format mark; changing the first one below makes
    // LoadScheme throw SchemeError.
    std::vector<uint8_t> scheme = {0x0F, 0x17, 0xCB, 0xF0};
    PutBlock(scheme, BitmapFile(4, 3, kGray), false);
    PutBlock(scheme, BitmapFile(10, 8, kRed), true);
    PutBlock(scheme, BitmapFile(12, 6, kBlue), false);
    PutBlock(scheme, BitmapFile(4, 8, kGreen), false);
    PutBlock(scheme, BitmapFile(5, 6, kYellow), true);
    PutBlock(scheme, BitmapFile(7, 4, kMagenta), false);
    // After the six pictures: transparent colour bytes 11 22 33 00 read little-endian as 0x332211,
    // then tolerance 0x040404, then a shape flag of 1, then one extra byte that LoadScheme has to
    // leave unread.
    scheme.insert(scheme.end(), {0x11, 0x22, 0x33, 0x00, 0x04, 0x04, 0x04, 0x00, 0x01, 0xAA});
    TXovFormEdge edge(&form);
    skin::ByteStream stream(scheme);
    edge.LoadScheme(stream);
    EXPECT_EQ(stream.Position(), scheme.size() - 1) << "the block ends at the shape flag";
    EXPECT_TRUE(edge.Hooked());
    EXPECT_EQ(edge.CornerTop().width, 10);
    EXPECT_EQ(edge.CornerTop().At(9, 7), kRed);
    EXPECT_EQ(edge.EdgeSide().At(0, 0), kMagenta);
    EXPECT_EQ(edge.TransparentColor(), 0x332211u);
    EXPECT_EQ(edge.TransparentColorTolerance(), 0x040404u);
    EXPECT_TRUE(edge.Transparent());

    // A truncated scheme: the pictures read before the end stay and the skin shows them.
    TXovFormEdge second(&form);
    // The side picture's block is 4 + 150 bytes and the tail 10, so cutting 40 bytes leaves that
    // block shorter than its length; the read throws after the five earlier pictures are stored.
    std::vector<uint8_t> cut(scheme.begin(), scheme.end() - 40);
    skin::ByteStream cutStream(cut);
    EXPECT_THROW(second.LoadScheme(cutStream), skin::StreamReadError);
    EXPECT_EQ(second.Background().width, 4);
    EXPECT_EQ(second.EdgeBottom().width, 5);
    EXPECT_TRUE(second.EdgeSide().Empty());
    // With the side picture missing the set is incomplete, so the component stays unhooked.
    EXPECT_FALSE(second.Hooked());

    std::vector<uint8_t> wrong = scheme;
    wrong[0] = 0x0E;
    skin::ByteStream wrongStream(wrong);
    try {
        second.LoadScheme(wrongStream);
        FAIL() << "no error";
    } catch (const skin::SchemeError& e) {
        EXPECT_STREQ(e.what(), "Bad border scheme format!");
    }
}

// The 3 x 2 file is 78 bytes; one byte short, a pixel offset of 200 past its end, and a length of
// 20, less than the headers, each throw.
TEST(SkinPictures, BitmapFilesAreCheckedAgainstTheirLength) {
    const std::vector<uint8_t> good = BitmapFile(3, 2, kCyan);
    const Image img = skin::ImageFromBitmapFile(good.data(), good.size());
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.At(2, 1), kCyan);
    EXPECT_THROW(skin::ImageFromBitmapFile(good.data(), good.size() - 1), std::runtime_error);
    std::vector<uint8_t> lying = good;
    lying[10] = 200;  // pixels said to start beyond the end
    EXPECT_THROW(skin::ImageFromBitmapFile(lying.data(), lying.size()), std::runtime_error);
    EXPECT_THROW(skin::ImageFromBitmapFile(good.data(), 20), std::runtime_error);
}

}  // namespace
