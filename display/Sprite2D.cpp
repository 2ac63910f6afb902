/*
 * Places the pre-transformed screen quads of a 2D sprite on top of the shared text machinery.
 * Rebuild runs in this order: fresh indices if the capacity changed, then the area quads are
 * copied. Layout follows with y growing downwards, then container alignment (one box for a single
 * line, per-line alignment for several). Colour and depth come next, and last the line draw
 * records are linked or clipped after the third fixed record. Text positions are rounded to whole
 * pixels; area positions keep their fractions.
 */
#include "display/Sprite2D.h"

#include <algorithm>
#include <cmath>

#include "display/Area.h"
#include "display/MenuEngine.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/VertexFormat.h"

namespace {

// Records 0 to 2 of the fixed chain, which the base constructor fills in that order.
constexpr int32_t kFixedRecords = 3;  // head, fill mode, cull mode

// Whole pixels: the nearest, halves upwards (-24.5 becomes -24). Whole
// positions stay where they are, negative ones too.
float RoundPixel(float v) { return std::floor(v + 0.5f); }

}  // namespace

// The layout tells the shared code where colour and u sit in a ScreenVertex; without an engine the
// default screen vertex format is used.
Sprite2D::Sprite2D(MenuEngine* engine, int32_t slot)
    : Sprite2DText(engine, slot,
                   VertexLayout{static_cast<int32_t>(sizeof(ScreenVertex)),
                                static_cast<int32_t>(offsetof(ScreenVertex, colour)),
                                static_cast<int32_t>(offsetof(ScreenVertex, u))},
                   engine ? engine->ScreenVertexFormat() : kVertexFormatScreen, kFixedRecords) {}

const void* Sprite2D::QuadOf(const Area& area) const { return area.screenQuad; }

void Sprite2D::BuildIndices() {
  for (int32_t q = 0; q < quadCapacity_; ++q) {
    // Example: q = 2 gives b = 8 and the triangles (8, 9, 10) and (9, 11, 10), so corners 0 and 1
    // are the top edge and 1 and 3 the right edge.
    const uint16_t b = static_cast<uint16_t>(4 * q);
    const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                              static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3),
                              static_cast<uint16_t>(b + 2)};
    std::copy(quad, quad + 6, indices_ + 6 * q);
  }
  // Cleared here; ReserveQuads sets it again whenever it replaces the arrays.
  indicesStale_ = 0;
}

void Sprite2D::Rebuild() {
  dirty_ = 0;
  // Without the fixed records there is nothing to hang the line records on.
  if (!fixed_) return;
  GraphicCommand* last = LastFixedRecord();
  // An empty text still runs the head, fill and cull records but draws no line.
  if (length_ == 0 || !vertices_) {
    last->next = nullptr;
    return;
  }
  if (indicesStale_) BuildIndices();
  CopyQuads();
  float width = 0.0f;
  float height = 0.0f;
  // A ySign of 1 keeps screen y growing downwards; width receives the first line's width and
  // height the whole text's height.
  Layout(1.0f, &width, &height);

  SpritePlacement p;
  if (container_) {
    p = container_->Placement();
    if (lineCount_ <= 1) {
      Alignment a = AlignBox(p, width, height);
      lineScales_[0] = a.xScale;
      verticalScale_ = a.yScale;
      // Only text snaps to whole pixels; a scaled area keeps its fractional corner.
      if (textMode_) {
        a.x = RoundPixel(a.x);
        a.y = RoundPixel(a.y);
      }
      // Example: hAlign 1, hotspot 0, x 10, width 100, scale 1 and text width 40 give a.x = 10 +
      // (100 - 40) / 2 = 40.
      PlaceQuads(0, length_, a.x, a.y, a.xScale, a.yScale, true, true);
    } else {
      AlignLines(p, height);
    }
    ApplyContainerColour(p);
  }

  // With the depth buffer off the z fields keep whatever the copied quads held.
  if (materialRecord_.depth.mode != ZMODE_OFF) {
    const int32_t zOffset = static_cast<int32_t>(offsetof(ScreenVertex, z));
    for (int32_t v = 0; v < 4 * length_; ++v) FieldRef(v, zOffset) = depth_;
  }

  if (container_ && p.clip) {
    float rect[4];
    container_->ClipRectangle(rect);
    // Every edge moves half a pixel up and left, the same half pixel that PlaceQuads scales
    // around.
    for (float& edge : rect) edge -= 0.5f;
    ClipLines(last, rect, 1.0f, true);
  } else {
    LinkLines(last);
  }
}

void Sprite2D::AlignLines(const SpritePlacement& p, float height) {
  const float g = p.scale;
  // The text box vertically (mode 4 first stretches like mode 3).
  SpritePlacement vertical = p;
  // Only the vertical axis matters here: hAlign 0 and a width of 0 leave x untouched.
  vertical.hAlign = 0;
  if (vertical.vAlign == 4) vertical.vAlign = 3;
  const Alignment box = AlignBox(vertical, 0.0f, height);
  float yScale = box.yScale;
  // One proportional scale for every line when either mode asks for it:
  // the smallest that fits the box's height and every line's width.
  float uniform = yScale;
  // Example: box yScale 2, width 100, scale 1 and line widths 40 and 80 give uniform = min(2, 2.5,
  // 1.25) = 1.25, used for every line and the height.
  if (p.hAlign == 4 || p.vAlign == 4) {
    for (int32_t i = 0; i < lineCount_; ++i)
      if (lineWidths_[i] > 0.0f) uniform = std::min(uniform, p.width / (g * lineWidths_[i]));
    yScale = uniform;
  }
  verticalScale_ = yScale;

  float previous = g;
  for (int32_t i = 0; i < lineCount_; ++i) {
    const float w = lineWidths_[i];
    const float start = p.hotspotX + p.x;
    float x = start;
    float scale = g;
    switch (p.hAlign) {
      case 1:
        x = start + (p.width - g * w) / 2.0f;
        break;
      case 2:
        x = start + p.width - g * w;
        break;
      case 3:
        if (w > 0.0f) scale = p.width / w;
        break;
      case 4:
        scale = uniform;
        break;
      case 5:
        // Shrinks from the scale the line before ended with; never wider
        // than the container.
        scale = previous;
        // Example: previous 1, w 200 and width 100 give scale 0.5; 0.5 × 200 is not above 100, and
        // the next line starts from 0.5.
        if (w > 0.0f && p.width < previous * w) {
          scale = p.width / (previous * w);
          if (scale * w > p.width) scale = p.width / w;
        }
        previous = scale;
        break;
      default:
        break;
    }
    if (textMode_) x = RoundPixel(x);
    lineScales_[i] = scale;
    // Each line moves only in x; the shared vertical pass below moves all lines at once.
    PlaceQuads(lineFirst_[i], lineQuads_[i], x, 0.0f, scale, 1.0f, true, false);
  }
  const float y = textMode_ ? RoundPixel(box.y) : box.y;
  // One vertical placement and scale for the whole text box, rounded in text mode.
  PlaceQuads(0, length_, 0.0f, y, 1.0f, yScale, false, true);
}
