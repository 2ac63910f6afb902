#pragma once
// A mesh of a mesh kit shown in the 2D layer's world space (horses, trophies
// and objects on menu screens). Its GUI container places and scales it like
// a text box (the mesh's level-0 box against the container's rectangle); its
// own local rotation and translation and a world transform then move it.
// The mesh instance belongs to its kit and may be shown by several sprites:
// the sprite releases nothing of it.
//
// Display list: load the world matrix, transparent sorting on, call the
// mesh instance's display list (op 0 until a mesh is set), flush the
// transparent faces, sorting off.
#include <cstdint>

#include "core/Matrix4.h"
#include "display/DisplayObject.h"

class MeshInstance;

class Sprite3D : public DisplayObject {
public:
  static constexpr int32_t kRecords = 5;

  Sprite3D(MenuEngine* engine, int32_t slot);
  ~Sprite3D() override;

  // Shows the mesh instance; its load chain is sent the first time any
  // sprite takes it.
  void SetMesh(MeshInstance* mesh);
  MeshInstance* GetMesh() const { return mesh_; }
  // A mesh of the kit is forgotten: the sprite shows no mesh (as after
  // SetMesh (null)) until it is given another.
  void ForgetKit(const Kit* kit) override;

  // dy counts down the screen (the local y goes up).
  void MoveXY(float dx, float dy);
  void MoveZ(float dz);
  float GetZ() const { return localTranslation_.m[3][2]; }
  void ScaleZ(float s);
  float GetZScale() const { return scale_.m[2][2]; }
  // Local rotation Rz (c) x Ry (b) x Rx (a), radians.
  void Rotate(float a, float b, float c) override;
  // The turn about axis 0 (x), 1 (y) or 2 (z) after / before the current
  // local rotation.
  void RelativeRotate(int32_t axis, float angle);
  void RelativePreRotate(int32_t axis, float angle);
  // World transform x translation.
  void MoveWorld(float x, float y, float z);
  // A turn about a world axis through the origin.
  void RotateWorld(int32_t axis, float angle);
  // A turn about the object's own axis carried into world space.
  void PreRotateWorld(int32_t axis, float angle);

  void SetColor(uint32_t) override {}
  void ReleaseDeviceData() override {}
  void BuildIndices() override {}
  void Rebuild() override;

  const Matrix4& LocalTranslation() const { return localTranslation_; }
  const Matrix4& LocalRotation() const { return localRotation_; }
  const Matrix4& Scale() const { return scale_; }
  const Matrix4& WorldTransform() const { return worldTransform_; }
  const Matrix4& WorldMatrix() const { return worldMatrix_; }

  // The rotation matrix of the display layer about axis 0, 1 or 2 (another
  // axis gives the identity).
  static Matrix4 AxisRotation(int32_t axis, float angle);
  // a x b as full 4x4 matrices.
  static Matrix4 Multiply(const Matrix4& a, const Matrix4& b);

private:
  Matrix4 pivot_;
  Matrix4 localTranslation_;
  Matrix4 localRotation_;
  Matrix4 scale_;
  Matrix4 worldTransform_;
  Matrix4 worldMatrix_;
  MeshInstance* mesh_ = nullptr;
  GraphicCommand* records_ = nullptr;
  GraphicCommand* pointers_[kRecords] = {};
};
