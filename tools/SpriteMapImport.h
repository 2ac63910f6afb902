#pragma once
// The import of a sprite map into a scene: the picture becomes the texture,
// the material and the mesh at one index of the scene. The mesh holds one
// element without faces whose vertices come in pairs, one pair a sprite:
// position (-1, -1, -1) with the sprite's top-left texture coordinates and
// position (1, 1, 1) with its bottom-right ones.
#include <cstdint>
#include <string>

class SceneData;
struct SpriteRect;

// Reads the sprite map directory/Spritemap/name and examines the picture
// directory/name (an empty or null directory is the current folder):
// - material index: first stage's texture index = index; kind 1 for a
//   picture that is not 32-bit, 2 for a 32-bit one whose alpha values are all
//   0 or 255, 3 otherwise;
// - texture index: first frame = prefix + name;
// - mesh index: named after name without its extension (last four
//   characters), one element (material index) with two vertices a sprite,
//   its box around them (its centre unchanged; a map without sprites leaves
//   the box as it was).
// The texture, material and mesh at index must exist: otherwise nothing
// changes and false is returned with a log line.
bool ImportSpriteMap(SceneData& scene, int32_t index, const char* name, const char* directory, const char* prefix);

// What the import does once it has the rectangles (texture coordinates from
// the picture's top-left corner): texture index's first frame = textureName,
// mesh index named meshName with one element of two vertices a rectangle,
// material index drawing texture index as a material of materialKind. The
// glyph sheets of fonts are made the same way. False, with a log line and
// the scene as it was, when a record is missing or memory runs out.
bool FillSpriteScene(SceneData& scene, int32_t index, const SpriteRect* rects, int32_t count,
                     const std::string& textureName, const std::string& meshName, int32_t materialKind);
