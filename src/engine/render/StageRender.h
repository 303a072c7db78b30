// Draws the engine's display tree (clips inside clips, shapes and what scripts drew) with the SWF rasterizer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/Player.h"
#include "swf/SwfRender.h"

namespace engine {

// The stage as the player shows it now, scaled to fit `surface` (showAll), over the movie's background.
void RenderStage(Player& player, const swf::Surface& surface, bool antialias = true);

// The stage as a control draws it: through options.view into options.dest, limited to options.clip, over
// options.background when options.paintBackground. Hairlines and device text go to the options' sinks where given,
// except inside masks, whose layers are not the surface the sinks draw on: there lines are rasterized and device
// text, which no mask can limit, is left out.
void RenderStage(Player& player, const swf::Surface& surface, const swf::RenderOptions& options);

// RenderStage into a new image of width x height, as straight RGBA bytes (red first), rows from the top.
std::vector<uint8_t> RenderStageRgba(Player& player, int width, int height);

}  // namespace engine
