/*
 * Keeps the sprite's material and its own copy of the material's render record, and measures texts
 * through the material's character map. SetMaterial copies the record, points the head display
 * record at the copy and resets shading and blending to the engine defaults. The mode setters then
 * edit only that copy. ForgetKit undoes the link when the material's kit goes away. The measures
 * read area widths and heights, treating codes 10 and 13 as line breaks.
 */
#include "display/Sprite2DBase.h"

#include <cstring>

#include "core/Log.h"
#include "display/Area.h"
#include "display/Material.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;

bool IsLineBreak(uint8_t c) { return c == kCarriageReturn || c == kLineFeed; }

// A code whose map entry names no area measures nothing.
float WidthOf(const Material* material, uint8_t code) {
  const Area* area = material->GetArea(code);
  return area ? area->width : 0.0f;
}

// Text measures need a material; without one a text measures nothing.
const Material* MeasuringMaterial(const Material* material, const char* what) {
  if (!material) Log("Sprite2DBase::%s : sprite without material\n", what);
  return material;
}

}  // namespace

Sprite2DBase::Sprite2DBase(MenuEngine* engine, int32_t slot) : DisplayObject(engine, slot) {}

void Sprite2DBase::SetMaterial(Material* material) {
  // A material without a render record is refused too, leaving the previous material and record in
  // place.
  if (!material || !material->RenderRecord()) {
    // Nothing to copy: the sprite stays as it was, drawing no material.
    Log("Sprite2DBase::SetMaterial : no material\n");
    return;
  }
  material_ = material;
  // A copy: later edits of the sprite's modes never reach the material or other sprites showing
  // it.
  materialRecord_ = *material->RenderRecord();
  if (GraphicCommand* head = DisplayList()) {
    head->op = GC_SetMaterial;
    head->data = &materialRecord_;
  }
  // Any shading or blending set before this call is replaced, so set those modes after the
  // material.
  SetShadingMode(engine_->DefaultColourShadingMode(), engine_->DefaultAlphaShadingMode(), 0);
  SetBlendingMode(engine_->DefaultBlendingMode());
  Invalidate();
}

void Sprite2DBase::ForgetKit(const Kit* kit) {
  // Only a material of the forgotten kit is dropped; a sprite showing another kit's material keeps
  // it.
  if (!material_ || static_cast<const Kit*>(material_->Kit()) != kit) return;
  material_ = nullptr;
  // The copy keeps its modes, but every pointer into the kit's memory is cleared.
  materialRecord_.owner = nullptr;
  materialRecord_.pixelShader = nullptr;
  for (TextureStageDesc& stage : materialRecord_.stages) stage.texture = nullptr;
  if (GraphicCommand* head = DisplayList()) {
    // The head gets op 0, the same op that undrawn line records get, and no longer points at the
    // record.
    head->op = 0;
    head->data = nullptr;
  }
  Invalidate();
}

void Sprite2DBase::SetShadingMode(uint32_t colourMode, uint32_t alphaMode, int32_t stage) {
  if (stage < 0 || stage >= kMaterialStages) {
    Log("Sprite2DBase::SetShadingMode : no stage %d\n", stage);
    return;
  }
  materialRecord_.stages[stage].colourFlags = colourMode;
  materialRecord_.stages[stage].alphaFlags = alphaMode;
}

void Sprite2DBase::SetBlendingMode(int32_t mode) {
  // Example: once the copied record blends with BLEND_ALPHA, SetBlendingMode(2) leaves it
  // unchanged.
  if (materialRecord_.blendMode == BLEND_ALPHA) return;
  materialRecord_.blendMode = mode;
}

void Sprite2DBase::SetZBufferMode(int32_t readWriteMode, int32_t compare) {
  // Both the mode and the compare function are flagged to apply when the record runs.
  materialRecord_.depth.apply = ZAPPLY_MODE | ZAPPLY_COMPARE;
  materialRecord_.depth.mode = readWriteMode;
  materialRecord_.depth.compare = compare;
}

float Sprite2DBase::PrecalcTextWidth(const char* text) const {
  const Material* material = MeasuringMaterial(material_, "PrecalcTextWidth");
  if (!material || !text) return 0.0f;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  float width = 0.0f;
  // Walks back from the end to the last line break: "ab\ncd" measures d and c only.
  for (size_t i = std::strlen(text); i > 0; --i) {
    const uint8_t c = bytes[i - 1];
    if (IsLineBreak(c)) break;
    width += WidthOf(material, c);
  }
  return width;
}

float Sprite2DBase::PrecalcMaxTextWidth(const char* text) const {
  const Material* material = MeasuringMaterial(material_, "PrecalcMaxTextWidth");
  if (!material || !text) return 0.0f;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  // Walking backwards, a line break is added to the line that follows it.
  float widest = 0.0f;
  float sum = 0.0f;
  for (size_t i = std::strlen(text); i > 0; --i) {
    const uint8_t c = bytes[i - 1];
    sum += WidthOf(material, c);
    // The character at i == 1 closes the first line, which has no break before it. Example
    // "ab\ncd": the sums are d + c + break, then b + a, and the larger wins.
    if (IsLineBreak(c) || i == 1) {
      if (sum > widest) widest = sum;
      sum = 0.0f;
    }
  }
  return widest;
}

float Sprite2DBase::PrecalcTextHeight(const char* text) const {
  const Material* material = MeasuringMaterial(material_, "PrecalcTextHeight");
  if (!material || !text || !*text) return 0.0f;
  const Area* breakArea = material->GetArea(kCarriageReturn);
  // Every line has the height of the area of code 13, whatever characters it holds.
  const float lineHeight = breakArea ? breakArea->height : 0.0f;
  float height = lineHeight;
  for (const char* p = text; *p; ++p)
    if (IsLineBreak(static_cast<uint8_t>(*p))) height += lineHeight;
  return height;
}
