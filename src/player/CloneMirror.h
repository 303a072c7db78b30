// Clone mirroring: the clone windows on the other monitors show a copy of what the main window painted.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

namespace player {

class TfrmClone;

// Copies `width` x `height` pixels of `source` into one picture and hands it to every clone window.
void MirrorToClones(HDC source, int width, int height, const std::vector<std::unique_ptr<TfrmClone>>& clones);

}  // namespace player
