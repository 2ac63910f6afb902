#pragma once
// The render-state records of the renderer interface turned into gl::Device
// calls, shared by the renderers on the OpenGL device layer. The caches of
// what was last sent stay with each renderer and are passed in.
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

// Depth states from a z-mode record, only what changed: cache is the applied
// depth record, depthTest and depthWrite what the device has.
struct DepthCache {
  ZModeDesc& applied;
  bool& test;
  bool& write;
};
void ApplyZMode(gl::Device& device, DepthCache cache, const ZModeDesc& z, bool applyMode, bool applyCompare,
                bool withAlwaysNever);

// The start material's own states sent whole (texture factor, alpha
// reference, blend, depth, alpha test); its texture stages are each
// renderer's own.
void ApplyStartMaterial(gl::Device& device, MaterialDesc& material, DepthCache depth, bool withAlwaysNever,
                        uint32_t* appliedFlags);

// The fog record against the applied one (cache); force sends every part.
void ApplyFog(gl::Device& device, FogDesc& cache, const FogDesc& fog, bool force);

// The colour and/or alpha combiner of a stage record to the device stage
// target, kept in the renderer's combiner caches.
void SetStageCombiners(gl::Device& device, const TextureStageDesc& stage, int32_t target, bool colour, bool alpha,
                       gl::StageCombiner* colourCombiners, gl::StageCombiner* alphaCombiners);

}  // namespace glstate
