#pragma once
// The text machinery that the two 2D text sprites share: the characters
// (a text, or one area code in area mode), one quad of four vertices per
// character copied from the areas of the material's character map, lines
// laid out with the pen rules, one mesh per line drawn from memory, the
// alignment of a text box in its container, colours and clipping.
//
// The two sprites differ in their vertices (pre-transformed screen vertices
// with y down, or local vertices with y up placed by a world matrix), in
// the quads they copy and in the records of their display lists. The display
// list is: the head record (op 0 until a material is set, then 58), the
// fill-mode and cull-mode records, the class's further fixed records, then
// one draw record per line.
#include <cstdint>

#include "display/SpriteContainer.h"
#include "display/Sprite2DBase.h"
#include "render/RenderRecords.h"

struct Area;
class MeshBuffer;

class Sprite2DText : public Sprite2DBase {
public:
  // Quads a sprite can hold: the indices of the last one must fit in 16
  // bits. Longer texts are cut (log line).
  static constexpr int32_t kMaxQuads = 16384;
  // How far a tab moves the pen, in pixels.
  static constexpr float kTabAdvance = 10.0f;
  static constexpr const char* kNoContainerMessage = "dommage, il n'y a pas de container\n";

  ~Sprite2DText() override;

  // Area mode: the sprite shows the one area the code names.
  void SetArea(uint8_t area) override;
  // Text mode: one quad per character (a null text is empty).
  void SetText(const char* text) override;
  // The first character (the area code in area mode), 0 when empty.
  uint8_t GetArea() override;
  // The text in text mode, null in area mode.
  const char* GetText() const;
  // Writes the colour into every vertex of the quads in use.
  void SetColor(uint32_t colour) override;
  void ReleaseDeviceData() override;

  bool IsTextMode() const { return textMode_ != 0; }
  int32_t QuadCapacity() const { return quadCapacity_; }
  int32_t Length() const { return length_; }
  int32_t LineCapacity() const { return lineCapacity_; }
  int32_t LineCount() const { return lineCount_; }
  MeshBuffer* LineMesh(int32_t i) const;
  GraphicCommand* LineRecord(int32_t i) const;
  float LineWidth(int32_t i) const;
  float LineScale(int32_t i) const;
  float VerticalScale() const { return verticalScale_; }
  VertexShaderDesc& Shader() { return vertexShader_; }

  // Vertex v (4 per quad: top-left, top-right, bottom-left, bottom-right).
  float VertexX(int32_t v) const { return Field(v, 0); }
  float VertexY(int32_t v) const { return Field(v, 4); }
  float VertexZ(int32_t v) const { return Field(v, 8); }
  float VertexU(int32_t v) const { return Field(v, layout_.uOffset); }
  float VertexV(int32_t v) const { return Field(v, layout_.uOffset + 4); }
  uint32_t VertexColour(int32_t v) const;
  const uint16_t* Indices() const { return indices_; }

protected:
  struct VertexLayout {
    int32_t stride;
    int32_t colourOffset;
    int32_t uOffset;  // v follows
  };
  // The position and scales that place a text box of a given size in its
  // container.
  struct Alignment {
    float x = 0.0f;
    float y = 0.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
  };

  // fixedRecords: the records before the line records (3 or more); the
  // class fills those after the head, fill and cull records.
  Sprite2DText(MenuEngine* engine, int32_t slot, const VertexLayout& layout, uint32_t vertexFormat,
               int32_t fixedRecords);

  // The quad of an area that this class copies (28- or 24-byte vertices).
  virtual const void* QuadOf(const Area& area) const = 0;

  // Room for n quads: the exact count in area mode, the next multiple of 16
  // above n rounded down in text mode. False when memory runs out (the
  // capacity stays).
  bool ReserveQuads(int32_t n);
  // Line meshes, widths and scales for n lines (capacity in steps of 16);
  // the line count becomes n. False when memory runs out.
  bool ReserveLines(int32_t n);

  // Copies the quad of every character's area (an empty quad for a code
  // whose area the material does not have, so it draws nothing).
  void CopyQuads();
  // Lays the quads out with the pen rules (area or text mode), lines going
  // down the screen: ySign 1 for y down, -1 for y up. Gives the width of
  // the first line and the text height.
  void Layout(float ySign, float* firstWidth, float* height);

  // Single-box alignment in the container: position of the box's corner and
  // the two scales (modes 0 to 5; another mode is taken as 0).
  static Alignment AlignBox(const SpritePlacement& p, float width, float height);
  // Moves the vertices of quads [first, first + count) by (x, y) when both
  // scales are 1, else scales them about pixel centres:
  // x0 -> (x0 + 0.5) x xScale + x - 0.5 (and y likewise).
  void PlaceQuads(int32_t first, int32_t count, float x, float y, float xScale, float yScale,
                  bool moveX, bool moveY);
  // The container's colour and modulation, when not white.
  void ApplyContainerColour(const SpritePlacement& p);
  // Links the draw records of the lines after the record, all drawn.
  void LinkLines(GraphicCommand* after);
  // Links the lines after the record, clipped to rect (left, top, right,
  // bottom in the quads' frame, y down when ySign is 1 and up when -1):
  // lines wholly outside are not drawn, quads outside are skipped and
  // quads across an edge are cut with their texture coordinates.
  // uUnits / vUnits: pixels per unit of u and v at line scale 1.
  void ClipLines(GraphicCommand* after, const float rect[4], float ySign, bool lineScales);
  // The record after which the line records are linked.
  GraphicCommand* LastFixedRecord() const { return &fixed_[fixedRecords_ - 1]; }
  GraphicCommand* FixedRecord(int32_t i) const { return &fixed_[i]; }

  float Field(int32_t v, int32_t offset) const;
  float& FieldRef(int32_t v, int32_t offset);

  VertexLayout layout_;
  int32_t textMode_ = 0;
  int32_t quadCapacity_ = 0;
  int32_t length_ = 0;
  char* characters_ = nullptr;  // quadCapacity + 1 bytes
  int32_t lineCapacity_ = 0;
  int32_t lineCount_ = 0;
  int32_t cullMode_ = 4;
  VertexShaderDesc vertexShader_;
  MeshBuffer** lineMeshes_ = nullptr;
  GraphicCommand** lineRecords_ = nullptr;
  float* lineWidths_ = nullptr;
  float* lineScales_ = nullptr;
  // The first quad of every line, and its quads.
  int32_t* lineFirst_ = nullptr;
  int32_t* lineQuads_ = nullptr;
  float verticalScale_ = 1.0f;
  uint8_t* vertices_ = nullptr;
  uint16_t* indices_ = nullptr;
  GraphicCommand* fixed_ = nullptr;
  int32_t fixedRecords_ = 0;

private:
  void SetLineSpan(int32_t line, int32_t first, int32_t quads);
  bool GrowDisplayList(int32_t lines);
};
