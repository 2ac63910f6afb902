#pragma once
// The shadow meshes under the horses, by the race's shadow detail: at 1 or
// more the simple shadow blob, at 2 or more also the mesh of the projected
// shadow. Each is a scene block whose first material draws its texture
// modulating what lies beneath, and whose first element is drawn at once
// rather than queued with the transparent faces.
#include <cstdint>

class MultiApiGraphic;
class SceneBlock;
struct RaceDescriptor;

class HorseShadows {
public:
  static constexpr const char* kProjectedFile = "msh/actors/cheval/ombres/Cheval_Ombre2.msh";
  static constexpr const char* kSimpleFile = "msh/actors/cheval/ombres/Cheval_Ombre.msh";

  HorseShadows(const RaceDescriptor* descriptor, MultiApiGraphic* renderer);
  ~HorseShadows();
  HorseShadows(const HorseShadows&) = delete;
  HorseShadows& operator=(const HorseShadows&) = delete;

  // Null when the shadow detail does not ask for it or its file could not
  // be loaded.
  SceneBlock* Projected() const { return projected_; }
  SceneBlock* Simple() const { return simple_; }

private:
  static SceneBlock* LoadShadow(const char* fileName, MultiApiGraphic* renderer);

  SceneBlock* projected_ = nullptr;
  SceneBlock* simple_ = nullptr;
};
