// Draws the engine's display tree (clips inside clips, shapes and what scripts drew) with the SWF rasterizer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/Player.h"
#include "swf/SwfRender.h"

namespace engine {

// The stage as the player shows it now, scaled to fit `surface` (showAll), over the movie's background.
void RenderStage(Player& player, const swf::Surface& surface, bool antialias = true);

// RenderStage into a new image of width x height, as straight RGBA bytes (red first), rows from the top.
std::vector<uint8_t> RenderStageRgba(Player& player, int width, int height);

}  // namespace engine
