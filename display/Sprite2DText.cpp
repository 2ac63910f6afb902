/*
 * Holds what text and area sprites share: a character buffer, a vertex array of four corners per
 * character and an index array of six per character. All line meshes draw from these arrays, each
 * over its own index span. The display list is an array of pointers, with the fixed records first
 * and then one draw record per line. SetText and SetArea store the characters, grow the arrays and
 * queue a rebuild. A subclass's rebuild then calls CopyQuads, Layout, AlignBox and PlaceQuads,
 * ApplyContainerColour, and LinkLines or ClipLines. Vertex fields are read through the layout: x
 * at offset 0, y at 4, colour and u where the layout says.
 */
#include "display/Sprite2DText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "core/ModulateARGB.h"
#include "display/Area.h"
#include "display/Material.h"
#include "display/MenuEngine.h"
#include "render/MeshBuffer.h"
#include "render/MultiApiGraphic.h"

namespace {

constexpr int kVerticesPerQuad = 4;
constexpr int kIndicesPerQuad = 6;

bool IsLineBreak(uint8_t c) { return c == 10 || c == 13; }

// Capacity in steps of 16: the multiple of 16 at or below n, plus 16.
int32_t StepOf16(int32_t n) { return (n & ~15) + 16; }

}  // namespace

Sprite2DText::Sprite2DText(MenuEngine* engine, int32_t slot, const VertexLayout& layout,
                           uint32_t vertexFormat, int32_t fixedRecords)
    : Sprite2DBase(engine, slot), layout_(layout), fixedRecords_(fixedRecords) {
  vertexShader_.kind = VSKIND_FIXED;
  vertexShader_.vertexFormat = vertexFormat;
  // The head record starts with op 0 and points at the sprite's own record; SetMaterial later
  // gives it its op.
  fixed_ = NewChain(fixedRecords_);
  if (fixed_) {
    fixed_[0] = GraphicCommand{0, &materialRecord_, &fixed_[1]};
    fixed_[1].op = GC_SetFillMode;
    fixed_[1].data = &fillMode_;
    fixed_[2].op = GC_SetCullMode;
    fixed_[2].data = &cullMode_;
  }
  // Builds the first line mesh, its record and the display list; lineCount_ then returns to 0 so
  // nothing draws before a layout.
  ReserveLines(1);
  lineCount_ = 0;
  creationChain_ = NewChain(2);
  releaseChain_ = NewChain(2);
  MeshBuffer* first = LineMesh(0);
  if (creationChain_) {
    creationChain_[0].op = GC_CreateVertexShader;
    creationChain_[0].data = &vertexShader_;
    // Only the first line mesh is uploaded and released, since every line mesh points at the same
    // arrays.
    creationChain_[1].op = first ? GC_UploadIndexedMesh : 0;
    creationChain_[1].data = first;
  }
  if (releaseChain_) {
    releaseChain_[0].op = GC_DeleteVertexShader;
    releaseChain_[0].data = &vertexShader_;
    releaseChain_[1].op = first ? GC_ReleaseIndexedMesh : 0;
    releaseChain_[1].data = first;
  }
  if (!fixed_ || !first || !creationChain_ || !releaseChain_)
    Log("Sprite2D : no memory for the records of sprite %d\n", slot);
}

Sprite2DText::~Sprite2DText() {
  MemoryBlock* block = Block();
  for (int32_t i = 0; i < lineCapacity_; ++i) {
    if (MeshBuffer* mesh = lineMeshes_ ? lineMeshes_[i] : nullptr) {
      // The arrays are the sprite's own, shared by every line.
      mesh->vertices = nullptr;
      mesh->indices = nullptr;
      mesh->~MeshBuffer();
      FreeFrom(block, mesh);
    }
    // Each line record was made by NewChain and goes back through FreeChain.
    if (lineRecords_ && lineRecords_[i]) FreeChain(lineRecords_[i]);
  }
  FreeFrom(block, lineMeshes_);
  FreeFrom(block, lineRecords_);
  FreeFrom(block, lineWidths_);
  FreeFrom(block, lineScales_);
  FreeFrom(block, lineFirst_);
  FreeFrom(block, lineQuads_);
  FreeFrom(block, displayList_);
  displayList_ = nullptr;
  displayListLength_ = 0;
  FreeChain(fixed_);
  FreeFrom(block, characters_);
  FreeFrom(block, vertices_);
  FreeFrom(block, indices_);
}

float Sprite2DText::Field(int32_t v, int32_t offset) const {
  float f;
  // memcpy reads a float at any byte offset of the packed vertex array.
  std::memcpy(&f, vertices_ + static_cast<size_t>(v) * layout_.stride + offset, sizeof f);
  return f;
}

float& Sprite2DText::FieldRef(int32_t v, int32_t offset) {
  // A reference, so callers can add to a coordinate in place, as Layout and PlaceQuads do.
  return *reinterpret_cast<float*>(vertices_ + static_cast<size_t>(v) * layout_.stride + offset);
}

uint32_t Sprite2DText::VertexColour(int32_t v) const {
  uint32_t c;
  std::memcpy(&c, vertices_ + static_cast<size_t>(v) * layout_.stride + layout_.colourOffset, sizeof c);
  return c;
}

MeshBuffer* Sprite2DText::LineMesh(int32_t i) const {
  return lineMeshes_ && i >= 0 && i < lineCapacity_ ? lineMeshes_[i] : nullptr;
}

GraphicCommand* Sprite2DText::LineRecord(int32_t i) const {
  return lineRecords_ && i >= 0 && i < lineCapacity_ ? lineRecords_[i] : nullptr;
}

float Sprite2DText::LineWidth(int32_t i) const {
  return lineWidths_ && i >= 0 && i < lineCapacity_ ? lineWidths_[i] : 0.0f;
}

float Sprite2DText::LineScale(int32_t i) const {
  return lineScales_ && i >= 0 && i < lineCapacity_ ? lineScales_[i] : 1.0f;
}

// --- characters -----------------------------------------------------------

bool Sprite2DText::ReserveQuads(int32_t n) {
  // Capacity only grows; a shorter text reuses the arrays.
  if (quadCapacity_ >= n) return true;
  // Text grows in steps of 16 up to kMaxQuads (n = 20 gives 32); an area takes exactly n.
  const int32_t capacity = textMode_ ? std::min(StepOf16(n), kMaxQuads) : n;
  MemoryBlock* block = Block();
  // One more byte than the quads, for the terminating zero.
  auto* characters = static_cast<char*>(AllocFrom(block, static_cast<size_t>(capacity) + 1));
  auto* vertices = static_cast<uint8_t*>(
      AllocFrom(block, static_cast<size_t>(capacity) * kVerticesPerQuad * layout_.stride));
  auto* indices = static_cast<uint16_t*>(
      AllocFrom(block, static_cast<size_t>(capacity) * kIndicesPerQuad * sizeof(uint16_t)));
  // All three arrays or none: on failure the old arrays and capacity stay as they were.
  if (!characters || !vertices || !indices) {
    FreeFrom(block, characters);
    FreeFrom(block, vertices);
    FreeFrom(block, indices);
    Log("Sprite2D : no memory for %d characters in sprite %d\n", n, slot_);
    return false;
  }
  std::memset(characters, 0, static_cast<size_t>(capacity) + 1);
  // Characters survive the move; vertices and indices are rebuilt from the areas and by
  // BuildIndices.
  if (characters_) std::memcpy(characters, characters_, static_cast<size_t>(quadCapacity_));
  std::memset(vertices, 0, static_cast<size_t>(capacity) * kVerticesPerQuad * layout_.stride);
  std::memset(indices, 0, static_cast<size_t>(capacity) * kIndicesPerQuad * sizeof(uint16_t));
  FreeFrom(block, characters_);
  FreeFrom(block, vertices_);
  FreeFrom(block, indices_);
  characters_ = characters;
  vertices_ = vertices;
  indices_ = indices;
  quadCapacity_ = capacity;
  // Each line mesh is repointed, since the old arrays were just freed.
  for (int32_t i = 0; i < lineCapacity_; ++i) {
    MeshBuffer* mesh = lineMeshes_[i];
    mesh->vertices = vertices_;
    mesh->indices = indices_;
    mesh->uploadIndexCount = kIndicesPerQuad * quadCapacity_;
  }
  indicesStale_ = 1;
  return true;
}

void Sprite2DText::SetArea(uint8_t area) {
  textMode_ = 0;
  // If the array cannot grow, only the switch to area mode remains and the old characters stay.
  if (!ReserveQuads(1)) return;
  characters_[0] = static_cast<char>(area);
  length_ = 1;
  Invalidate();
}

void Sprite2DText::SetText(const char* text) {
  textMode_ = 1;
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kMaxQuads)) {
    Log("Sprite2D : a text of %zu characters is cut to %d\n", n, kMaxQuads);
    n = kMaxQuads;
  }
  // On failure the text is cut to the capacity already held, which may be 0.
  if (!ReserveQuads(static_cast<int32_t>(n))) n = static_cast<size_t>(quadCapacity_);
  if (characters_) {
    std::memcpy(characters_, text, n);
    // Room for this zero is the extra byte ReserveQuads always adds.
    characters_[n] = '\0';
  }
  length_ = static_cast<int32_t>(n);
  Invalidate();
}

uint8_t Sprite2DText::GetArea() {
  return characters_ && length_ > 0 ? static_cast<uint8_t>(characters_[0]) : 0;
}

const char* Sprite2DText::GetText() const {
  // Area mode has no text, so callers get null rather than the area codes.
  if (!textMode_) return nullptr;
  return characters_ ? characters_ : "";
}

void Sprite2DText::SetColor(uint32_t colour) {
  // Only the vertices of the current characters are coloured; later quads keep their old colours.
  for (int32_t v = 0; v < kVerticesPerQuad * length_; ++v)
    std::memcpy(vertices_ + static_cast<size_t>(v) * layout_.stride + layout_.colourOffset, &colour,
                sizeof colour);
}

void Sprite2DText::ReleaseDeviceData() {
  // The release chain is passed as the data of a GC_Call command.
  if (engine_ && engine_->Renderer() && releaseChain_)
    engine_->Renderer()->Command(GC_Call, releaseChain_);
}

// --- lines ----------------------------------------------------------------

bool Sprite2DText::GrowDisplayList(int32_t lines) {
  // Example: 3 fixed records and 16 lines give 19 pointers.
  const int32_t length = fixedRecords_ + lines;
  auto* list = static_cast<GraphicCommand**>(AllocFrom(Block(), sizeof(GraphicCommand*) * length));
  if (!list) return false;
  for (int32_t i = 0; i < fixedRecords_; ++i) list[i] = fixed_ ? &fixed_[i] : nullptr;
  for (int32_t i = 0; i < lines; ++i) list[fixedRecords_ + i] = lineRecords_[i];
  FreeFrom(Block(), displayList_);
  displayList_ = list;
  displayListLength_ = length;
  return true;
}

bool Sprite2DText::ReserveLines(int32_t n) {
  if (lineCapacity_ < n) {
    // The first reservation of a single line is exact; later ones go in steps of 16, so growing
    // from 1 to 2 lines gives 16.
    const int32_t capacity = lineCapacity_ == 0 && n <= 1 ? 1 : StepOf16(n);
    MemoryBlock* block = Block();
    auto grow = [&](auto*& array, size_t element) {
      using T = std::remove_reference_t<decltype(*array)>;
      auto* fresh = static_cast<T*>(AllocFrom(block, element * capacity));
      if (!fresh) return false;
      std::memset(static_cast<void*>(fresh), 0, element * capacity);
      // Old entries are kept and new ones start at zero.
      if (array) std::memcpy(static_cast<void*>(fresh), array, element * lineCapacity_);
      FreeFrom(block, array);
      array = fresh;
      return true;
    };
    if (!grow(lineMeshes_, sizeof(MeshBuffer*)) || !grow(lineRecords_, sizeof(GraphicCommand*)) ||
        !grow(lineWidths_, sizeof(float)) || !grow(lineScales_, sizeof(float)) ||
        !grow(lineFirst_, sizeof(int32_t)) || !grow(lineQuads_, sizeof(int32_t))) {
      Log("Sprite2D : no memory for %d lines in sprite %d\n", n, slot_);
      return false;
    }
    int32_t made = lineCapacity_;
    // On failure the loop stops, and lineCapacity_ covers only the lines fully built.
    for (; made < capacity; ++made) {
      void* memory = AllocFrom(block, sizeof(MeshBuffer));
      GraphicCommand* record = NewChain(1);
      if (!memory || !record) {
        FreeFrom(block, memory);
        FreeChain(record);
        break;
      }
      lineMeshes_[made] = new (memory) MeshBuffer(nullptr);
      lineRecords_[made] = record;
      lineWidths_[made] = 0.0f;
      lineScales_[made] = 1.0f;
      // Records are chained in order; LinkLines and ClipLines set every next again before drawing.
      if (made > 0) lineRecords_[made - 1]->next = record;
    }
    lineCapacity_ = made;
    // Every line mesh draws from the shared arrays.
    for (int32_t i = 0; i < lineCapacity_; ++i) {
      MeshBuffer* mesh = lineMeshes_[i];
      mesh->vertexShader = &vertexShader_;
      mesh->vertices = vertices_;
      mesh->indices = indices_;
      // Every mesh sees all current vertices; a line's part is chosen by its first index and face
      // count.
      mesh->vertexCount = kVerticesPerQuad * length_;
      mesh->stride = layout_.stride;
      mesh->uploadIndexCount = kIndicesPerQuad * quadCapacity_;
      mesh->bufferFlags = 0;
      lineRecords_[i]->data = mesh;
    }
    // A short capacity leaves lineCount_ at what could be built and reports failure.
    if (!GrowDisplayList(lineCapacity_) || lineCapacity_ < n) {
      Log("Sprite2D : no memory for %d lines in sprite %d\n", n, slot_);
      lineCount_ = std::min(n, lineCapacity_);
      return false;
    }
  }
  lineCount_ = n;
  return true;
}

void Sprite2DText::SetLineSpan(int32_t line, int32_t first, int32_t quads) {
  if (line < 0 || line >= lineCount_) return;
  MeshBuffer* mesh = lineMeshes_[line];
  mesh->vertices = vertices_;
  mesh->indices = indices_;
  mesh->vertexCount = kVerticesPerQuad * length_;
  mesh->uploadIndexCount = kIndicesPerQuad * quadCapacity_;
  // A span starting at or past the end starts at index 0. Example: first 3 gives index 18.
  mesh->firstIndex = first < length_ ? kIndicesPerQuad * first : 0;
  // Two triangles per quad.
  mesh->SetFaceCount(2 * quads);
  lineFirst_[line] = first;
  lineQuads_[line] = quads;
}

// --- layout ---------------------------------------------------------------

void Sprite2DText::CopyQuads() {
  const size_t quadBytes = static_cast<size_t>(kVerticesPerQuad) * layout_.stride;
  for (int32_t k = 0; k < length_; ++k) {
    uint8_t* quad = vertices_ + static_cast<size_t>(k) * quadBytes;
    const Area* area = material_ ? material_->GetArea(static_cast<uint8_t>(characters_[k])) : nullptr;
    if (area) {
      // Each character's code selects its area, whose quad is copied whole.
      std::memcpy(quad, QuadOf(*area), quadBytes);
    } else {
      // No area to show: an empty quad (all corners on one point) that
      // draws nothing and takes no room.
      Area empty;
      empty.BuildQuads();
      std::memcpy(quad, QuadOf(empty), quadBytes);
    }
  }
}

void Sprite2DText::Layout(float ySign, float* firstWidth, float* height) {
  auto areaOf = [&](int32_t k) -> const Area* {
    return material_ ? material_->GetArea(static_cast<uint8_t>(characters_[k])) : nullptr;
  };
  // A missing area measures 0 in width and height.
  auto widthOf = [&](int32_t k) { const Area* a = areaOf(k); return a ? a->width : 0.0f; };
  auto heightOf = [&](int32_t k) { const Area* a = areaOf(k); return a ? a->height : 0.0f; };
  auto move = [&](int32_t k, float dx, float dy) {
    for (int32_t v = kVerticesPerQuad * k; v < kVerticesPerQuad * (k + 1); ++v) {
      FieldRef(v, 0) += dx;
      FieldRef(v, 4) += dy;
    }
  };
  const SpritePlacement placement = container_ ? container_->Placement() : SpritePlacement();
  // Spacing comes from the container offsets and is 0 without a container.
  const float s = container_ ? placement.offsetX : 0.0f;
  const float t = container_ ? placement.offsetY : 0.0f;

  if (!textMode_) {
    // Area mode: the characters on one line, s apart.
    ReserveLines(1);
    // The first quad stays where it was copied. Example: widths 10 and 20 with s = 2 move quad 1
    // right by 12, and pen ends at 32.
    float pen = widthOf(0);
    float lineHeight = heightOf(0);
    for (int32_t k = 1; k < length_; ++k) {
      pen += s;
      move(k, pen, 0.0f);
      pen += widthOf(k);
      lineHeight = std::max(lineHeight, heightOf(k));
    }
    SetLineSpan(0, 0, length_);
    // The right edge of the last quad.
    lineWidths_[0] = pen;
    *firstWidth = lineWidths_[0];
    *height = lineHeight;
    return;
  }

  int32_t lines = 1;
  // A final break opens no line: "a\n" has one line, "a\nb" has two.
  for (int32_t k = 0; k + 1 < length_; ++k)
    if (IsLineBreak(static_cast<uint8_t>(characters_[k]))) ++lines;
  ReserveLines(lines);

  const Area* breakArea = material_ ? material_->GetArea(13) : nullptr;
  // Line height is the height of the area of code 13 plus the container's vertical offset t.
  const float lh = (breakArea ? breakArea->height : 0.0f) + t;
  const float w13 = breakArea ? breakArea->width : 0.0f;

  int32_t line = 0;
  int32_t lineStart = 0;
  float penX = 0.0f;
  float penY = 0.0f;
  float lineWidth = 0.0f;
  float firstLineStart = 0.0f;
  bool brokenBefore = false;
  if (IsLineBreak(static_cast<uint8_t>(characters_[0]))) {
    SetLineSpan(0, 0, 1);
    lineWidths_[0] = w13;
    penY = lh;
    line = 1;
    lineStart = 1;
    lineWidth = w13;
    firstLineStart = lh;
    brokenBefore = true;
  } else {
    penX = widthOf(0) + s;
    lineWidth = widthOf(0);
    firstLineStart = heightOf(0);
  }
  float lineHeight = lh;

  for (int32_t k = 1; k < length_; ++k) {
    const uint8_t code = static_cast<uint8_t>(characters_[k]);
    // Each quad moves to the pen; y moves only once a break has been seen, scaled by ySign.
    move(k, penX, brokenBefore ? ySign * penY : 0.0f);
    switch (code) {
      // Codes 0, 4 and 26 take no room and do not move the pen.
      case 0:
      case 4:
      case 26:
        break;
      case 9:
        // A tab advances by a fixed amount, ignoring its area width and the spacing.
        penX += kTabAdvance;
        break;
      case 10:
      case 13:
        // The break character belongs to the line it ends.
        SetLineSpan(line, lineStart, k - lineStart + 1);
        if (line < lineCount_) lineWidths_[line] = std::max(lineWidth, penX);
        // The next line starts below the tallest area of this one, which is at least lh.
        penY += lineHeight;
        penX = 0.0f;
        lineHeight = lh;
        ++line;
        lineStart = k + 1;
        lineWidth = w13;
        brokenBefore = true;
        break;
      default:
        penX += widthOf(k) + s;
        lineHeight = std::max(lineHeight, heightOf(k));
        break;
    }
    // A line's width is the furthest the pen reached on it.
    lineWidth = std::max(lineWidth, penX);
  }
  // The last line ends as a line break would end it (nothing to end after
  // a final line break: it opens no line).
  if (line < lineCount_) {
    // The last span runs to the end of the text; a final break leaves line == lineCount_ and skips
    // this.
    SetLineSpan(line, lineStart, length_ - lineStart);
    lineWidths_[line] = lineWidth;
  }
  *firstWidth = lineWidths_[0];
  *height = std::max(penY + lineHeight, firstLineStart);
}

Sprite2DText::Alignment Sprite2DText::AlignBox(const SpritePlacement& p, float width, float height) {
  Alignment a;
  // One axis: corner position and scale of an extent in the container.
  auto axis = [&](int32_t mode, float position, float size, float hotspot, float extent, float* at,
                  float* scale) {
    const float g = p.scale;
    const float start = hotspot + position;
    *at = start;
    *scale = g;
    switch (mode) {
      // Centres the scaled extent.
      case 1:
        *at = start + (size - g * extent) / 2.0f;
        break;
      // Aligns the scaled extent to the far edge.
      case 2:
        *at = start + size - g * extent;
        break;
      case 3:
      // Both stretch to fill; mode 4 becomes proportional after both axes are done.
      case 4:
        // Stretched to the size; an empty extent keeps the scale.
        if (extent > 0.0f) *scale = size / extent;
        break;
      case 5:
        // Only shrinks. Example: size 100, g 2 and extent 80 give 100 / 160 = 0.625, and 0.625 ×
        // 80 = 50 fits.
        if (extent > 0.0f && size < g * extent) {
          *scale = size / (g * extent);
          // Never wider than the container, whatever the scale g.
          if (*scale * extent > size) *scale = size / extent;
        }
        break;
      default:
        break;
    }
  };
  axis(p.hAlign, p.x, p.width, p.hotspotX, width, &a.x, &a.xScale);
  axis(p.vAlign, p.y, p.height, p.hotspotY, height, &a.y, &a.yScale);
  // Mode 4 on either axis keeps proportions by taking the smaller of the two scales.
  if (p.hAlign == 4 || p.vAlign == 4) a.xScale = a.yScale = std::min(a.xScale, a.yScale);
  return a;
}

void Sprite2DText::PlaceQuads(int32_t first, int32_t count, float x, float y, float xScale,
                              float yScale, bool moveX, bool moveY) {
  // At a scale of 1 the quads are only moved. Otherwise they scale around the half pixel: vx 9.5,
  // xScale 2 and x 10 give 10 × 2 + 10 − 0.5 = 29.5.
  const bool plain = xScale == 1.0f && yScale == 1.0f;
  for (int32_t v = kVerticesPerQuad * first; v < kVerticesPerQuad * (first + count); ++v) {
    float& vx = FieldRef(v, 0);
    float& vy = FieldRef(v, 4);
    if (moveX) vx = plain ? vx + x : (vx + 0.5f) * xScale + x - 0.5f;
    if (moveY) vy = plain ? vy + y : (vy + 0.5f) * yScale + y - 0.5f;
  }
}

void Sprite2DText::ApplyContainerColour(const SpritePlacement& p) {
  // With both colours white the vertices keep the colours copied from the areas.
  if (p.colour != 0xFFFFFFFFu || p.finalModulate != 0xFFFFFFFFu)
    SetColor(ModulateARGB(p.colour, p.finalModulate));
}

void Sprite2DText::LinkLines(GraphicCommand* after) {
  GraphicCommand* previous = after;
  for (int32_t i = 0; i < lineCount_; ++i) {
    lineRecords_[i]->op = GC_DrawIndexedList;
    previous->next = lineRecords_[i];
    previous = lineRecords_[i];
  }
  previous->next = nullptr;
  // Spare records are switched off so that nothing runs them with old spans.
  for (int32_t i = lineCount_; i < lineCapacity_; ++i) lineRecords_[i]->op = 0;
}

void Sprite2DText::ClipLines(GraphicCommand* after, const float rect[4], float ySign,
                             bool lineScales) {
  const float left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  // unit × map size × scale is the number of pixels per unit of u or v, used to move texture
  // coordinates as edges are cut.
  const float unit = MenuEngine::GetUnitScale();
  const float mapWidth = material_ ? material_->MapWidth() : 1.0f;
  const float mapHeight = material_ ? material_->MapHeight() : 1.0f;
  const float vScale = lineScales ? verticalScale_ : 1.0f;
  auto x = [&](int32_t v) -> float& { return FieldRef(v, 0); };
  auto y = [&](int32_t v) { return ySign * Field(v, 4); };
  auto setY = [&](int32_t v, float value) { FieldRef(v, 4) = ySign * value; };
  auto u = [&](int32_t v) -> float& { return FieldRef(v, layout_.uOffset); };
  auto vv = [&](int32_t v) -> float& { return FieldRef(v, layout_.uOffset + 4); };

  GraphicCommand* previous = after;
  for (int32_t i = 0; i < lineCount_; ++i) {
    GraphicCommand* record = lineRecords_[i];
    previous->next = record;
    record->next = nullptr;
    previous = record;
    int32_t first = lineFirst_[i];
    const int32_t quads = lineQuads_[i];
    // A line without quads stays in the chain but draws nothing.
    if (quads <= 0) {
      record->op = 0;
      continue;
    }
    const int32_t firstV = kVerticesPerQuad * first;
    const int32_t lastV = kVerticesPerQuad * (first + quads - 1);
    // The whole line is skipped when its first quad's top-left corner lies past the right or
    // bottom edge, or its last quad's bottom-right corner lies before the left or top edge.
    if (x(firstV) > right || y(firstV) > bottom || x(lastV + 3) < left || y(lastV + 3) < top) {
      record->op = 0;
      continue;
    }
    record->op = GC_DrawIndexedList;
    const float uUnits = unit * mapWidth * (lineScales ? lineScales_[i] : 1.0f);
    const float vUnits = unit * mapHeight * vScale;
    int32_t visible = 0;
    for (int32_t q = lineFirst_[i]; q < lineFirst_[i] + quads; ++q) {
      const int32_t v0 = kVerticesPerQuad * q;
      // A quad wholly left of the edge is skipped; while nothing is visible yet, the drawn span
      // starts one quad later.
      if (x(v0 + 1) < left) {
        if (visible == 0) ++first;
        continue;
      }
      if (x(v0) < left) {
        for (int32_t v : {v0, v0 + 2}) {
          // Example: left 100, x 96 and uUnits 8 move u forward by 0.5 as x moves to 100.
          u(v) += (left - x(v)) / uUnits;
          x(v) = left;
        }
      }
      // Quads to the right of the edge end the line's drawn span.
      if (x(v0) > right) break;
      if (x(v0 + 1) > right) {
        for (int32_t v : {v0 + 1, v0 + 3}) {
          u(v) += (right - x(v)) / uUnits;
          x(v) = right;
        }
      }
      // Each quad is cut at the top and bottom edges where it crosses
      // them (quads of one line may differ in height).
      for (int32_t v : {v0, v0 + 1}) {
        if (y(v) < top) {
          // Moving the top down by the cut distance moves v forward by the same amount in texture
          // units.
          vv(v) -= (top - y(v)) / vUnits;
          setY(v, top);
        }
      }
      for (int32_t v : {v0 + 2, v0 + 3}) {
        if (y(v) > bottom) {
          vv(v) -= (bottom - y(v)) / vUnits;
          setY(v, bottom);
        }
      }
      ++visible;
    }
    MeshBuffer* mesh = lineMeshes_[i];
    // The drawn span is the visible quads from the first one that is not cut away.
    mesh->firstIndex = kIndicesPerQuad * first;
    mesh->SetFaceCount(2 * visible);
    if (visible == 0) record->op = 0;
  }
  // Records past the current lines draw nothing.
  for (int32_t i = lineCount_; i < lineCapacity_; ++i) lineRecords_[i]->op = 0;
}
