#pragma once
// Vertex shaders of assembly versions 1.0 and 1.1 translated into OpenGL
// assembly vertex programs (ARB_vertex_program), instruction for instruction:
// the same registers (v0-v15 by the flexible-vertex-format declaration, r0-r11,
// c0-c95 with a0 addressing, oPos, oD0, oD1, oT0-oT7, oFog, oPts), the same
// swizzles, write masks and negation, and the matrix macros expanded into
// dot products. The position written to oPos goes through two parameters of
// the device (kPositionScale, kPositionOffset) that place pixel centres and
// the target's row order, as the fixed-function transforms do.
#include <string>

namespace gl {

constexpr int kVertexConstants = 96;
constexpr int kPositionScale = 96;   // program.env: (1, y sign, 1, 1)
constexpr int kPositionOffset = 97;  // program.env: (x shift, y shift, 0, 0) per w

// False with the line and reason in error when the text is not a vertex
// shader this translation knows.
bool TranslateVertexShader(const std::string& source, std::string* program, std::string* error);

}  // namespace gl
