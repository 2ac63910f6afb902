/*
 * Places a mesh instance of a kit in the 2D layer and keeps the five-record display list and the
 * one-record load and release chains pointing at it. The transform setters each change one of the
 * local or world matrices and then call Invalidate. Rebuild later reads the container's placement
 * and the mesh's box, and composes pivot, scale, local rotation, local translation and world
 * transform into the world matrix that the first record loads. Matrices act on row vectors with
 * the translation in row 3, so in a product the left matrix acts first.
 */
#include "display/Sprite3D.h"

#include <algorithm>
#include <cmath>

#include "display/MenuEngine.h"
#include "display/MeshInstance.h"
#include "display/MeshKit.h"
#include "display/SpriteContainer.h"
#include "render/MultiApiGraphic.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"

Sprite3D::Sprite3D(MenuEngine* engine, int32_t slot) : DisplayObject(engine, slot) {
  records_ = NewChain(kRecords);
  if (records_) {
    records_[0].op = GC_LoadWorldMatrix;
    records_[0].data = &worldMatrix_;
    records_[1].op = GC_SortTransparentOn;
    records_[2].op = 0;
    records_[3].op = GC_FlushTransparent;
    records_[4].op = GC_SortTransparentOff;
    // The display list is an array of pointers into the chain; when NewChain fails the sprite
    // keeps no display list at all.
    for (int32_t i = 0; i < kRecords; ++i) pointers_[i] = &records_[i];
    displayList_ = pointers_;
    displayListLength_ = kRecords;
  }
  creationChain_ = NewChain(1);
  releaseChain_ = NewChain(1);
}

Sprite3D::~Sprite3D() {
  // The display list is emptied before the records it points into are freed.
  displayList_ = nullptr;
  displayListLength_ = 0;
  FreeChain(records_);
}

void Sprite3D::SetMesh(MeshInstance* mesh) {
  mesh_ = mesh;
  // A null mesh turns both chain records into op 0, so neither calls anything.
  if (creationChain_) *creationChain_ = GraphicCommand{mesh ? GC_Call : 0, mesh ? mesh->LoadChain() : nullptr, nullptr};
  if (releaseChain_)
    *releaseChain_ = GraphicCommand{mesh ? GC_Call : 0, mesh ? mesh->ReleaseChain() : nullptr, nullptr};
  if (records_) {
    records_[2].op = mesh ? GC_Call : 0;
    records_[2].data = mesh ? mesh->DisplayList() : nullptr;
  }
  // The loaded flag lives on the shared instance, so the load chain is sent once however many
  // sprites show that mesh.
  if (mesh && !mesh->IsLoaded()) {
    if (engine_ && engine_->Renderer()) engine_->Renderer()->Command(GC_Call, mesh->LoadChain());
    mesh->SetLoaded(1);
  }
  Invalidate();
}

void Sprite3D::ForgetKit(const Kit* kit) {
  if (mesh_ && static_cast<const Kit*>(mesh_->Kit()) == kit) SetMesh(nullptr);
}

void Sprite3D::MoveXY(float dx, float dy) {
  localTranslation_.m[3][0] += dx;
  localTranslation_.m[3][1] -= dy;
  Invalidate();
}

void Sprite3D::MoveZ(float dz) {
  localTranslation_.m[3][2] += dz;
  Invalidate();
}

void Sprite3D::ScaleZ(float s) {
  scale_.m[2][2] = s;
  Invalidate();
}

// Example: axis 0 and angle pi/2 give c 0 and s 1, so row 1 becomes (0, 0, 1, 0) and row 2 becomes
// (0, -1, 0, 0).
Matrix4 Sprite3D::AxisRotation(int32_t axis, float angle) {
  Matrix4 r;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  int32_t i = 0;
  int32_t j = 0;
  switch (axis) {
    case 0:
      i = 1, j = 2;
      break;
    case 1:
      // Ry: rows (cos, 0, sin), (0, 1, 0), (-sin, 0, cos).
      r.m[0][0] = c;
      r.m[0][2] = s;
      r.m[2][0] = -s;
      r.m[2][2] = c;
      return r;
    case 2:
      i = 0, j = 1;
      break;
    default:
      return r;
  }
  r.m[i][i] = c;
  r.m[i][j] = s;
  r.m[j][i] = -s;
  r.m[j][j] = c;
  return r;
}

Matrix4 Sprite3D::Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  // Row r of a times column c of b over all four columns, so the fourth column is carried through
  // too.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      out.m[r][c] = sum;
    }
  return out;
}

void Sprite3D::Rotate(float a, float b, float c) {
  localRotation_ = Multiply(Multiply(AxisRotation(2, c), AxisRotation(1, b)), AxisRotation(0, a));
  Invalidate();
}

void Sprite3D::RelativeRotate(int32_t axis, float angle) {
  localRotation_ = Multiply(localRotation_, AxisRotation(axis, angle));
  Invalidate();
}

void Sprite3D::RelativePreRotate(int32_t axis, float angle) {
  localRotation_ = Multiply(AxisRotation(axis, angle), localRotation_);
  Invalidate();
}

void Sprite3D::MoveWorld(float x, float y, float z) {
  Matrix4 t;
  t.m[3][0] = x;
  t.m[3][1] = y;
  t.m[3][2] = z;
  // Multiplying on the right puts the move after the current world transform, so x, y and z are
  // world-space amounts.
  worldTransform_ = Multiply(worldTransform_, t);
  Invalidate();
}

void Sprite3D::RotateWorld(int32_t axis, float angle) {
  worldTransform_ = Multiply(worldTransform_, AxisRotation(axis, angle));
  Invalidate();
}

void Sprite3D::PreRotateWorld(int32_t axis, float angle) {
  Matrix4 rotation;
  // Only the 3x3 part is copied, which leaves out the world translation, so the conjugation below
  // turns about the object's axis without shifting it.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rotation.m[r][c] = worldTransform_.m[r][c];
  Matrix4 inverse = rotation;
  InvertAffineMatrix(&inverse, rotation);
  worldTransform_ =
      Multiply(worldTransform_, Multiply(Multiply(inverse, AxisRotation(axis, angle)), rotation));
  Invalidate();
}

void Sprite3D::Rebuild() {
  // A sprite needs its container's rectangle and its mesh's box to be laid
  // out; without either it keeps its last world matrix.
  if (!container_ || !mesh_) {
    dirty_ = 0;
    return;
  }
  const SpritePlacement p = container_->Placement();
  const float g = p.scale;
  const float w = mesh_->boxMax.x - mesh_->boxMin.x;
  const float h = mesh_->boxMax.y - mesh_->boxMin.y;

  pivot_.SetIdentity();
  AnimationInstance* animation = mesh_->Animation();
  // The pivot offsets the mesh by level 0's matrix translation less its centre; without an
  // animation or levels it stays the identity.
  if (LodInstance* level = animation && mesh_->LevelCount() > 0 ? animation->Level(0) : nullptr) {
    pivot_.m[3][0] = level->levelMatrix.m[3][0] - level->centre.x;
    pivot_.m[3][1] = level->levelMatrix.m[3][1] - level->centre.y;
    pivot_.m[3][2] = level->levelMatrix.m[3][2] - level->centre.z;
  }

  // One axis: position and scale from the alignment mode.
  auto place = [g](int32_t mode, float position, float size, float hotspot, float extent,
                   float minimum, float* at, float* scale) {
    *scale = g;
    *at = 0.0f;
    const float start = hotspot + position;
    // Example for mode 1: size 100, extent 20 and g 2 give at = start + 30 - 2 x minimum, so the
    // scaled box sits centred. Mode 5 and any unknown mode leave at 0 and the scale g.
    switch (mode) {
      case 0:
        *at = start - g * minimum;
        break;
      case 1:
        *at = start + (size - extent * g) / 2.0f - g * minimum;
        break;
      case 2:
        *at = start + (size - extent * g) - g * minimum;
        break;
      case 3:
      case 4:
        *scale = size / extent;
        *at = start - *scale * minimum;
        break;
      default:
        break;
    }
  };
  float x = 0.0f;
  float y = 0.0f;
  float xScale = g;
  float yScale = g;
  place(p.hAlign, p.x, p.width, p.hotspotX, w, mesh_->boxMin.x, &x, &xScale);
  place(p.vAlign, p.y, p.height, p.hotspotY, h, mesh_->boxMin.y, &y, &yScale);
  // Mode 4 on either axis gives both axes the smaller scale, e.g. 5 and 2 both become 2, which
  // keeps the proportions.
  if (p.hAlign == 4 || p.vAlign == 4) xScale = yScale = std::min(xScale, yScale);
  scale_.m[0][0] = xScale;
  scale_.m[1][1] = yScale;
  localTranslation_.m[3][0] = x;
  // The container's y counts down from the top, while the local y goes up from the bottom of the
  // viewport.
  localTranslation_.m[3][1] = static_cast<float>(engine_->GetViewportHeight()) - y;
  // ScaleZ calls Invalidate, so dirty_ is cleared only at the end; when g is 1, a z scale set
  // earlier stays.
  if (g != 1.0f) ScaleZ(g);

  worldMatrix_ = Multiply(Multiply(Multiply(Multiply(pivot_, scale_), localRotation_), localTranslation_),
                          worldTransform_);
  // The last column is forced to (0, 0, 0, 1) so that the world matrix stays affine after the full
  // products.
  worldMatrix_.m[0][3] = 0.0f;
  worldMatrix_.m[1][3] = 0.0f;
  worldMatrix_.m[2][3] = 0.0f;
  worldMatrix_.m[3][3] = 1.0f;
  dirty_ = 0;
}
