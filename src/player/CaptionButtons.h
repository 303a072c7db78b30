// The caption buttons' pictures and the border scheme they arrive with: a package's border scheme item is loaded
// into the skinned edge and, for a skin file, into the twelve caption button slots; a package with a bare border
// scheme supplies button pictures as separate items instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "package/PackageFiles.h"
#include "skin/ButtonSlots.h"
#include "skin/XovFormEdge.h"

namespace player {

// Loads a border scheme item by its (lower-case) file extension: ".bsc" is a bare border scheme block, ".bsk" a
// skin file whose button pictures go into `slots` (a picture that cannot be read leaves its slot empty). Any other
// extension loads nothing and returns false. Throws the reader's error; what was read before it stays.
bool LoadBorderScheme(skin::TXovFormEdge& edge,
                      skin::ButtonSlots& slots,
                      const std::vector<uint8_t>& bytes,
                      const std::string& extension);

// The button picture items of a package: for each slot with a marker, the stream starts with the picture's
// class name (a length and that many characters) followed by the picture. A picture that fails is dropped.
void LoadButtonStreams(skin::ButtonSlots& slots,
                       const std::vector<std::unique_ptr<package::MemoryStream>>& streams,
                       const std::vector<std::string>& markers);

}  // namespace player
