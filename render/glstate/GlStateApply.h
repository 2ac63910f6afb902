#pragma once
// The render-state records of the renderer interface in gl::Device terms:
// transforms, culling, blending, depth compares, stage combiners and lights.
// What was last sent is the device renderer's own; these hold no state.
#include <cstdint>

#include "platform/gl/GlDevice.h"
#include "render/MultiApiGraphic.h"

namespace glstate {

gl::Transform TransformOf(TransformKind kind);
gl::CullFaces CullOf(int32_t mode);
// The source and destination factors of a blend mode; false for a mode
// that names none (the factors are then left as they were).
bool BlendFactorsOf(int32_t mode, gl::BlendFactor* source, gl::BlendFactor* destination);
// The device compare function of a depth compare; false when it names none
// the device takes ("always" and "never" only with withAlwaysNever).
bool CompareOf(int32_t compare, bool withAlwaysNever, gl::Compare* out);
// The combiner a stage's flags describe, over what was set before.
gl::StageCombiner CombinerOf(uint32_t flags, bool alpha, gl::StageCombiner c);

// The valid lights of a set (point and directional) to the device.
void DefineLights(gl::Device& device, const LightSet& set);

}  // namespace glstate
