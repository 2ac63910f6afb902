#pragma once
// Turns a scene material (kind and texture stages) into the renderer's
// MaterialDesc: alpha test, blend mode, stage arguments and operations,
// sampler flags, depth and cull states, within what the renderer supports.
#include <cstdint>

struct MaterialDesc;
struct RendererFeatures;
struct SceneMaterial;
struct TextureDesc;

// textures (textureCount of them) are the scene's converted textures; a
// stage points at the device-slot word of the one its texture index names
// (none when the index is outside them). multiStage clear keeps one stage;
// stageFlags adds its sampler bits to every stage.
void ConvertSceneMaterial(const SceneMaterial& source, MaterialDesc& target, TextureDesc* textures,
                          int32_t textureCount, const RendererFeatures& features, bool multiStage,
                          uint32_t stageFlags);
