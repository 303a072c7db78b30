// Text on the stage: static text from its glyphs, and text fields laid out and drawn in their embedded font.
#pragma once

#include "engine/display/Player.h"
#include "engine/text/FieldText.h"
#include "swf/SwfRender.h"

namespace engine {

// Draws a static text clip or a text field (background and border, then the text) in the space `toPixels` maps
// from. Text in a device font goes to `sink` when given.
void DrawText(swf::Rasterizer& raster,
              Clip* clip,
              const swf::Matrix& toPixels,
              const swf::ColorTransform& cx,
              const swf::Surface& surface,
              const swf::IntRect& area,
              bool antialias,
              const swf::TextSink& sink);

}  // namespace engine
