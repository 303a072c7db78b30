// Clone mirroring.
#include "player/CloneMirror.h"

#include "player/CloneForm.h"
#include "win/ScopeGuards.h"
#include "win/UniqueHandle.h"

namespace player {

void MirrorToClones(HDC source, int width, int height, const std::vector<std::unique_ptr<TfrmClone>>& clones) {
    // Nothing is done when there are no clones or the size is zero or negative, so no empty bitmap
    // is ever made.
    if (clones.empty() || width <= 0 || height <= 0) {
        return;
    }
    BITMAPINFO info{};
    // A positive height makes a bottom-up DIB; 24 bits per pixel, uncompressed.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    win::UniqueBitmap picture(::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    win::UniqueDc memory(::CreateCompatibleDC(source));
    if (!picture || !memory) {
        return;
    }
    {
        // The guard's scope closes before the loop, so the picture is deselected from the memory
        // DC before any clone copies it.
        win::SelectObjectGuard select(memory.Get(), picture.Get());
        ::BitBlt(memory.Get(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    }
    for (const auto& clone : clones) {
        try {
            // SetPicture copies the bitmap, so the local picture may be freed when this function
            // returns.
            clone->SetPicture(picture.Get());
            clone->ShowOnMonitor();
        } catch (...) {
            // A clone that cannot take the picture keeps its colour; the next one still gets it.
        }
    }
}

}  // namespace player
