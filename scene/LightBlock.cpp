/*
 * Fills the first light set from the scene's lights and leaves the second empty. Both sets are
 * reset first, so a null scene, or one without lights, gives two empty sets. Only the first
 * kMaxLights lights are copied, and a message is logged when there are more.
 */
#include "scene/LightBlock.h"

#include "core/Log.h"
#include "scene/SceneData.h"

namespace {

void Copy3(float* to, const Vector3& v) {
  to[0] = v.x;
  to[1] = v.y;
  to[2] = v.z;
}

}  // namespace

void LightBlock::Build(const SceneData* scene) {
  sets[0] = LightSet();
  sets[1] = LightSet();
  // A null scene counts as zero lights, so the loop below never dereferences it.
  const int32_t count = scene ? scene->GetLightCount() : 0;
  int32_t used = count;
  if (used > kMaxLights) {
    // A light set holds four lights: the others are left out.
    Log("SceneObject : %s has %d lights, the first %d are used\n",
        scene->FileName() ? scene->FileName() : "", count, kMaxLights);
    used = kMaxLights;
  }
  sets[0].count = used;
  for (int32_t i = 0; i < used; ++i) {
    const SceneLight* source = scene->GetLight(i);
    Light& light = sets[0].lights[i];
    // The reset clears the fields the chosen type leaves unset, such as a point light's direction.
    light = Light();
    switch (source->type) {
      case SceneLight::kPoint:
        light.type = LIGHT_POINT;
        Copy3(light.position, source->position);
        break;
      case SceneLight::kSpot:
        light.type = LIGHT_SPOT;
        Copy3(light.position, source->position);
        Copy3(light.direction, source->direction);
        break;
      case SceneLight::kDirectional:
        light.type = LIGHT_DIRECTIONAL;
        Copy3(light.direction, source->direction);
        break;
      // An unknown type gets type 0 but still takes its colours below.
      default:
        light.type = 0;
        break;
    }
    Copy3(light.diffuse, source->diffuse);
    Copy3(light.ambient, source->ambient);
    Copy3(light.specular, source->specular);
    // Range, falloff and attenuation are the same fixed values for every light.
    light.range = 100.0f;
    light.falloff = 1.0f;
    light.attenuation[0] = 1.0f;
    light.attenuation[1] = 0.0f;
    light.attenuation[2] = 0.0f;
  }
}
