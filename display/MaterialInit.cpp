// A material of a material kit taken from its animation: the name, the
// render record and the areas of the animation's first element.
#include <cstring>
#include <vector>

#include "display/Material.h"
#include "render/MaterialDesc.h"
#include "render/RenderRecords.h"
#include "render/VertexFormat.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"

namespace {

// The first element of the first module of the finest level, or null.
RenderElement* FirstElement(AnimationInstance* animation) {
  LodInstance* level = animation ? animation->Level(0) : nullptr;
  ModuleInstance* module = level ? level->Module(0) : nullptr;
  return module ? module->Element(0, 0) : nullptr;
}

constexpr int32_t kAreaVertexSize = 24;
constexpr int32_t kAreaUvOffset = 16;

}  // namespace

void Material::Init(AnimationInstance* animation) {
  name_ = animation ? animation->Name() : nullptr;
  renderRecord_ = nullptr;
  RenderElement* element = FirstElement(animation);
  if (!element) {
    BuildAreas(nullptr, 0);
    return;
  }
  GraphicCommand* draw = element->DrawChain();
  if (draw[0].op == GC_SetMaterial) renderRecord_ = static_cast<MaterialDesc*>(draw[0].data);

  // The areas read the texture coordinates of the element's vertices. The
  // files of menus hold 24-byte vertices with (u, v) at byte 16; a vertex of
  // another layout has its coordinate pair last, so the pairs are gathered
  // into 24-byte vertices first. Without coordinates the areas are empty.
  const MeshBuffer& mesh = element->Mesh();
  const int32_t count = mesh.vertices ? mesh.vertexCount : 0;
  const int32_t stride = mesh.stride;
  const bool hasUv = mesh.vertexShader && (mesh.vertexShader->vertexFormat & VF_TEXCOUNT_MASK) != 0;
  if (count > 0 && stride == kAreaVertexSize && hasUv) {
    BuildAreas(mesh.vertices, count);
    return;
  }
  std::vector<uint8_t> gathered(static_cast<size_t>(count > 0 ? count : 0) * kAreaVertexSize, 0);
  if (hasUv && stride >= 8) {
    for (int32_t i = 0; i < count; ++i)
      std::memcpy(&gathered[static_cast<size_t>(i) * kAreaVertexSize + kAreaUvOffset],
                  mesh.vertices + static_cast<size_t>(i) * stride + (stride - 8), 8);
  }
  BuildAreas(gathered.data(), count);
}
